#pragma once
// Every modal question, message, input box and file or printer dialog of the program goes through
// the one Prompts object, so tests answer them with scripted replies instead of blocking.

#include <QMessageBox>
#include <QString>
#include <functional>

class QDialog;
class QPrinter;
class QWidget;

namespace zuka {

// What a message box tells: its icon follows.
enum class MessageKind { Error, Warning, Information };

class Prompts {
public:
    virtual ~Prompts() = default;

    // A message box with an OK button.
    virtual void message(QWidget* parent, const QString& text,
                         MessageKind kind = MessageKind::Error) = 0;
    // A question; returns the button pressed.
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& text,
                                                 QMessageBox::StandardButtons buttons) = 0;
    // A one-line input box; false when cancelled.
    virtual bool inputBox(QWidget* parent, const QString& caption, const QString& prompt,
                          QString& value) = 0;
    // File dialogs; an empty result means cancelled. `filter` uses Qt's "Text (*.txt);;All (*)"
    // form.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter, QString* selectedFilter = nullptr) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& initial,
                                 const QString& filter, QString* selectedFilter = nullptr) = 0;
    // Print and printer setup dialogs; false when cancelled.
    virtual bool printDialog(QWidget* parent, QPrinter* printer) = 0;
    virtual bool printerSetup(QWidget* parent, QPrinter* printer) = 0;
    // Runs one of the program's own modal dialogs; returns QDialog::Accepted or Rejected.
    virtual int execDialog(QDialog* dialog) = 0;
};

// The real dialogs.
class WidgetPrompts : public Prompts {
public:
    void message(QWidget* parent, const QString& text, MessageKind kind) override;
    QMessageBox::StandardButton question(QWidget* parent, const QString& text,
                                         QMessageBox::StandardButtons buttons) override;
    bool inputBox(QWidget* parent, const QString& caption, const QString& prompt,
                  QString& value) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter, QString* selectedFilter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& initial,
                         const QString& filter, QString* selectedFilter) override;
    bool printDialog(QWidget* parent, QPrinter* printer) override;
    bool printerSetup(QWidget* parent, QPrinter* printer) override;
    int execDialog(QDialog* dialog) override;
};

// The program's prompts (the real ones unless a test installed others).
Prompts& prompt();
// Installs p (not owned); nullptr restores the real ones.
void setPrompts(Prompts* p);

// Runs a command; an error it raises is shown in a message box and the program goes on, as the
// application's general error handler does for every menu command and key. The command may close
// or replace `parent` (Open replaces the task-analysis window): the box then goes to the window
// that is active instead.
void RunGuarded(QWidget* parent, const std::function<void()>& command);
// A handler for addAction() and connect() that runs `handler` on `window` (a member function or
// something called with the window) through RunGuarded.
template <class W, class F> auto Guarded(W* window, F handler) {
    return [window, handler] {
        RunGuarded(window, [window, handler] { std::invoke(handler, window); });
    };
}

} // namespace zuka

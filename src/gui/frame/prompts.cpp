/*
 * Shows the program's modal dialogs through Qt and turns errors thrown by commands into message
 * boxes. Callers reach the dialogs through prompt(), which picks the installed object or else the
 * real one at each call, so a replacement takes effect from the next call on. RunGuarded() reports
 * through the same path, so its error messages can be answered by a script too.
 */
#include "frame/prompts.h"

#include "common/errors.h"
#include "frame/textfit.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <new>

namespace zuka {

namespace {
// Not owned: whoever installs an object keeps it alive until another one or nullptr takes its
// place.
Prompts* g_installed = nullptr;
} // namespace

void WidgetPrompts::message(QWidget* parent, const QString& text, MessageKind kind) {
    const QString title = QApplication::applicationName();
    switch (kind) {
    case MessageKind::Error:
        QMessageBox::critical(parent, title, text);
        break;
    case MessageKind::Warning:
        QMessageBox::warning(parent, title, text);
        break;
    case MessageKind::Information:
        QMessageBox::information(parent, title, text);
        break;
    }
}

QMessageBox::StandardButton WidgetPrompts::question(QWidget* parent, const QString& text,
                                                    QMessageBox::StandardButtons buttons) {
    return QMessageBox::question(parent, QApplication::applicationName(), text, buttons);
}

bool WidgetPrompts::inputBox(QWidget* parent, const QString& caption, const QString& prompt,
                             QString& value) {
    QInputDialog box(parent);
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextEchoMode(QLineEdit::Normal);
    box.setTextValue(value);
    box.adjustSize(); // lays the box out, so that its layout is there to fit
    FitWidthToTitle(&box);
    // On Cancel the caller's value is left as it was.
    if (box.exec() != QDialog::Accepted) return false;
    value = box.textValue();
    return true;
}

QString WidgetPrompts::openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter, QString* selectedFilter) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter, selectedFilter);
}

QString WidgetPrompts::saveFileName(QWidget* parent, const QString& caption, const QString& initial,
                                    const QString& filter, QString* selectedFilter) {
    return QFileDialog::getSaveFileName(parent, caption, initial, filter, selectedFilter);
}

bool WidgetPrompts::printDialog(QWidget* parent, QPrinter* printer) {
    QPrintDialog d(printer, parent);
    return d.exec() == QDialog::Accepted;
}

bool WidgetPrompts::printerSetup(QWidget* parent, QPrinter* printer) {
    QPageSetupDialog d(printer, parent);
    return d.exec() == QDialog::Accepted;
}

int WidgetPrompts::execDialog(QDialog* dialog) {
    FitWidthToTitle(dialog);
    return dialog->exec();
}

Prompts& prompt() {
    // Built at the first call and kept until the program ends, so references to it stay valid.
    static WidgetPrompts real;
    return g_installed ? *g_installed : real;
}

void setPrompts(Prompts* p) {
    g_installed = p;
}

void RunGuarded(QWidget* parent, const std::function<void()>& command) {
    // Becomes null by itself if the command destroys the parent, which a plain pointer would not
    // show.
    const QPointer<QWidget> owner(parent);
    const auto show = [&owner](const QString& text) {
        // Chosen only when there is an error to show, after the command has run, so the active
        // window is the one left by then.
        QWidget* p = owner ? owner.data() : QApplication::activeWindow();
        prompt().message(p, text, MessageKind::Error);
    };
    // std::bad_alloc derives from std::exception, so its handler must stand before the general one
    // or its own text would never appear. Something thrown that is neither an Error nor a
    // std::exception passes through to the caller.
    try {
        command();
    } catch (const Error& e) {
        show(e.message());
    } catch (const std::bad_alloc&) {
        // The command stopped where memory ran out; what it had not yet changed stays as it was.
        show(QStringLiteral("Out of memory: the command was stopped. The open documents stay "
                            "open; save them under new names if anything looks wrong."));
    } catch (const std::exception& e) {
        // what() gives plain bytes, read here in the system's local encoding.
        show(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace zuka

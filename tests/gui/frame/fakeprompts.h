#pragma once
// Scripted answers for every prompt the windows raise; records what was asked.

#include "frame/prompts.h"

#include <QDialog>
#include <QPrinter>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace zuka::test {

class FakePrompts : public Prompts {
public:
    FakePrompts() { setPrompts(this); }
    ~FakePrompts() override { setPrompts(nullptr); }

    QStringList messages;
    std::vector<MessageKind> messageKinds;
    QStringList questions;
    std::deque<QMessageBox::StandardButton> answers;  // for question(); Cancel when empty
    std::deque<QString> fileNames;                    // for open/save; "" (cancel) when empty
    std::deque<int> filterChoices;                    // save dialogs: the filter position chosen
    std::deque<std::function<int(QDialog*)>> dialogs; // for execDialog(); reject when empty
    QString pdfPath;                                  // print dialog: print to this PDF, or cancel
    int printDialogs = 0;

    void message(QWidget* parent, const QString& text, MessageKind kind) override {
        touch(parent);
        messages << text;
        messageKinds.push_back(kind);
    }
    QMessageBox::StandardButton question(QWidget* parent, const QString& text,
                                         QMessageBox::StandardButtons) override {
        touch(parent);
        questions << text;
        if (answers.empty()) return QMessageBox::Cancel;
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<QString> inputs; // for inputBox(); cancel when empty
    bool inputBox(QWidget* parent, const QString&, const QString& prompt, QString& value) override {
        touch(parent);
        inputPrompts << prompt;
        if (inputs.empty()) return false;
        value = inputs.front();
        inputs.pop_front();
        return true;
    }
    QStringList inputPrompts;
    QString openFileName(QWidget*, const QString&, const QString&, const QString&,
                         QString*) override {
        return nextFileName();
    }
    QStringList saveOffered; // the name each save dialog offered
    QStringList saveTypes;   // ... and its file types
    QString saveFileName(QWidget*, const QString&, const QString& offered, const QString& filter,
                         QString* selectedFilter) override {
        saveOffered << offered;
        saveTypes << filter;
        if (selectedFilter && !filterChoices.empty()) {
            *selectedFilter = filter.split(QStringLiteral(";;")).value(filterChoices.front());
            filterChoices.pop_front();
        }
        return nextFileName();
    }
    bool printDialog(QWidget*, QPrinter* printer) override {
        ++printDialogs;
        if (pdfPath.isEmpty()) return false;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfPath);
        return true;
    }
    bool printerSetup(QWidget*, QPrinter*) override { return true; }
    int execDialog(QDialog* dialog) override {
        if (dialogs.empty()) return QDialog::Rejected;
        auto script = std::move(dialogs.front());
        dialogs.pop_front();
        dialog->show();
        const int result = script(dialog);
        dialog->hide();
        return result;
    }

private:
    // The real boxes use their parent window at once; a parent that a command has already
    // destroyed crashes the program, and reading it here lets the sanitizer catch that.
    static void touch(QWidget* parent) {
        if (parent) (void)parent->window()->isVisible();
    }
    QString nextFileName() {
        if (fileNames.empty()) return {};
        QString n = fileNames.front();
        fileNames.pop_front();
        return n;
    }
};

} // namespace zuka::test

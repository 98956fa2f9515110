// Running out of memory in a window command: the command stops with a message box, and the data
// window and the task-analysis document stay open with what they held, ready for the next command.
// The shortage is injected where the command asks its dialog, the one place a test can make any
// command's allocation fail.

#include "biomechwindowfixture.h"
#include "frame/prompts.h"
#include "taskdoc/bkevent.h"

#include <QAction>
#include <QDir>
#include <new>

using namespace zuka;
using namespace zuka::test;

namespace {

TEST(OutOfMemory, AWindowCommandStopsWithAMessageAndTheDocumentsStayOpen) {
    bdftest::BdfFile file = constantFile(600, 25);
    DataWindow w(file, 600);
    const QByteArray taskBytes =
        "Motion Analysis File 3\r\n1\r\nLeft Hand|N\r\n2\r\nReach\t255\t0\t0.000\t\r\n"
        "Grasp\t255\t0\t0.000\t\r\n3\r\n00000010  0\r\n00000040  1\r\n00000090 99\r\n";
    const QString task = w.fx.write("task.mdf3", taskBytes);
    w.fx.frame->OpenFile(task);
    ASSERT_NE(w.fx.frame->TaskAnalysis().doc, nullptr);
    const QByteArray held = w.fx.frame->TaskAnalysis().doc->DocumentBytes(false);
    const QString before = QDir::currentPath();
    QDir::setCurrent(w.fx.dir.path());

    for (QAction* command : {child<QAction>(w.form, "NonSegBatch"),
                             child<QAction>(w.form, "CreateSegmentDataBatch")}) {
        SCOPED_TRACE(command->text().toStdString());
        w.fx.prompts.messages.clear();
        w.fx.prompts.messageKinds.clear();
        w.fx.prompts.dialogs.push_back([](QDialog*) -> int { throw std::bad_alloc(); });
        command->trigger();
        ASSERT_EQ(w.fx.prompts.messages.size(), 1);
        EXPECT_EQ(w.fx.prompts.messages[0],
                  "Out of memory: the command was stopped. The open documents stay open; save "
                  "them under new names if anything looks wrong.");
        EXPECT_EQ(w.fx.prompts.messageKinds[0], MessageKind::Error);
        EXPECT_EQ(BioMechForm, w.form);
        EXPECT_TRUE(w.form->isVisible());
        EXPECT_FALSE(w.form->isExporting());
        ASSERT_NE(w.fx.frame->TaskAnalysis().doc, nullptr);
        EXPECT_EQ(w.fx.frame->TaskAnalysis().doc->DocumentBytes(false), held);
    }
    // Nothing was written, and the next command works.
    EXPECT_EQ(QDir(w.fx.dir.path()).entryList({"*.BTF", "*.BSF"}, QDir::Files), QStringList());
    const QString out = w.fx.dir.filePath("after");
    w.fx.prompts.fileNames = {out};
    child<QAction>(w.form, "CreateNonSegment1")->trigger();
    EXPECT_TRUE(readAll(out + ".BTF").startsWith("Zukascope Text Analysis File (ZKT)\r\n"));
    EXPECT_EQ(readAll(task), taskBytes);
    QDir::setCurrent(before);
}

} // namespace

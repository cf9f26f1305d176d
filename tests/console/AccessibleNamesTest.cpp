// What a screen reader says of the main window's buttons and of the window
// itself, read through Qt's accessibility interfaces in-process.
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "FakeSerialLibrary.h"
#include "MessageRecorder.h"
#include "QtPrinters.h"
#include "console/Commands.h"
#include "console/frmMain.h"
#include "startup/Translation.h"

#include <QAccessible>
#include <QPushButton>
#include <QSet>

#include <gtest/gtest.h>

namespace names = console::names;

namespace {

// Returns the Name text of the object's accessibility interface, or an empty string when Qt gives
// none, so a button without an interface fails the non-empty check below instead of crashing the
// test.
QString NameOf(QObject* object) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(object);
    return a ? a->text(QAccessible::Name) : QString();
}

// Every button that sends, and the one that clears the offset entries, says
// what it does; the captions stay as they were.
TEST(AccessibleNames, EverySendingButtonHasANameOfItsOwnInBothLanguages) {
    // A caption such as "读取" is shared by several buttons, so each case checks both the caption on
    // the button and the longer accessible name that tells those buttons apart.
    struct Case {
        startup::Language language;
        const char* button;
        QString caption, name;
    } cases[] = {
        {startup::Language::Chinese, names::Command8, "读取", "读取 CH1 温度"},
        {startup::Language::Chinese, names::Command13, "设置", "设置 CH2 偏移值"},
        {startup::Language::Chinese, names::Command18, "读取", "读取 CH4 偏移值"},
        {startup::Language::Chinese, names::Command7, "读取", "读取模块波特率"},
        {startup::Language::English, names::Command8, "Read", "Read CH1 temperature"},
        {startup::Language::English, names::Command13, "Set", "Set CH2 offset"},
    };
    FakeSerialLibrary lib;
    MessageRecorder boxes;
    // The translation is installed before each window is built, and the buttons of that window are
    // then read in that language.
    for (const auto language : {startup::Language::Chinese, startup::Language::English}) {
        ASSERT_TRUE(startup::InstallTranslation(language));
        TestConsole w(&lib);
        QSet<QString> names;
        for (const console::ButtonSpec& entry : console::CommandButtons()) {
            const QString name = NameOf(w.Ui().Button(entry.button));
            EXPECT_FALSE(name.isEmpty()) << entry.button;
            // The set is rebuilt for each window; a second button with a name already seen fails
            // here, and the message names that second button and the shared name.
            EXPECT_FALSE(names.contains(name)) << entry.button << " shares its name " << name.toStdString();
            names.insert(name);
        }
        for (const Case& c : cases) {
            if (c.language != language) continue;
            EXPECT_EQ(w.Ui().Button(c.button)->text(), c.caption) << c.button;
            EXPECT_EQ(NameOf(w.Ui().Button(c.button)), c.name) << c.button;
        }
    }
    // Chinese is put back at the end, as the other tests compare Chinese message texts.
    startup::InstallTranslation(startup::Language::Chinese);
}

TEST(AccessibleNames, TheMainWindowIsAWindowNamedByItsTitle) {
    FakeSerialLibrary lib;
    MessageRecorder boxes;
    TestConsole w(&lib);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&w);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Window);
    EXPECT_EQ(a->text(QAccessible::Name), w.windowTitle());
}

}  // namespace

// Boxes held while a window is made ahead of its showing: kept in order, none
// shown meanwhile, shown later as they were asked for; a hold inside a hold
// keeps its own.
#include "MessageRecorder.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using platform::MsgIcon;

QStringList Texts(const std::vector<platform::HeldBox>& boxes) {
    QStringList out;
    for (const auto& b : boxes) out << b.text;
    return out;
}

QStringList Texts(const MessageRecorder& recorded) {
    QStringList out;
    for (const auto& b : recorded.boxes) out << b.text;
    return out;
}

TEST(HeldMessageBoxes, KeptInOrderThenShownAsAskedFor) {
    MessageRecorder recorded;
    const auto held = platform::HoldMessageBoxes([] {
        platform::MessageBox(QStringLiteral("first"), MsgIcon::Information, QStringLiteral("警告"));
        platform::MessageBox(QStringLiteral("second"));
    });
    EXPECT_TRUE(recorded.boxes.empty());
    EXPECT_EQ(Texts(held), QStringList({"first", "second"}));

    platform::MessageBox(QStringLiteral("after the hold"));
    EXPECT_EQ(Texts(recorded), QStringList({"after the hold"}));

    platform::ShowHeld(held);
    ASSERT_EQ(recorded.boxes.size(), 3u);
    EXPECT_EQ(recorded.boxes[1].text, "first");
    EXPECT_EQ(recorded.boxes[1].icon, MsgIcon::Information);
    EXPECT_EQ(recorded.boxes[1].title, "警告");
    // An empty title still becomes the application's own, when shown.
    EXPECT_EQ(recorded.boxes[2].title, QCoreApplication::applicationName());
}

TEST(HeldMessageBoxes, AnInnerHoldKeepsItsOwnAndTheOuterOneGoesOn) {
    MessageRecorder recorded;
    std::vector<platform::HeldBox> inner;
    const auto outer = platform::HoldMessageBoxes([&inner] {
        platform::MessageBox(QStringLiteral("outer 1"));
        inner = platform::HoldMessageBoxes([] { platform::MessageBox(QStringLiteral("inner")); });
        platform::MessageBox(QStringLiteral("outer 2"));
    });
    EXPECT_TRUE(recorded.boxes.empty());
    EXPECT_EQ(Texts(inner), QStringList({"inner"}));
    EXPECT_EQ(Texts(outer), QStringList({"outer 1", "outer 2"}));
}

}  // namespace

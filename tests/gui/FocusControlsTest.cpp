#include "widgets/TqvzEdit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace yoklama {
namespace {

constexpr TColor LightBlue = 16769734;

void focusIn(QWidget* w) {
    QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(w, &e);
}
void focusOut(QWidget* w) {
    QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &e);
}

// Counts the colour-changed notifications a control receives.
class NotificationCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::PaletteChange)
            ++count;
        return false;
    }
};

template <class Control> class FocusControlsTest : public ::testing::Test {};

using Controls = ::testing::Types<TqvzEdit, TqvzComboBox, qvzTRxCalcEdit>;
TYPED_TEST_SUITE(FocusControlsTest, Controls);

TYPED_TEST(FocusControlsTest, ColoursFollowTheFocus) {
    TypeParam first;
    TypeParam second;
    EXPECT_EQ(first.ColorOnEnter(), LightBlue);
    EXPECT_EQ(first.ColorOnExit(), clWhite);
    EXPECT_EQ(first.Color(), clWhite) << "white before it ever had the focus";
    EXPECT_EQ(first.palette().color(QPalette::Base), QColor(255, 255, 255));

    focusIn(&first);
    EXPECT_EQ(first.Color(), LightBlue);
    EXPECT_EQ(first.palette().color(QPalette::Base), QColor(198, 226, 255));

    // Moving on to the next input.
    focusOut(&first);
    focusIn(&second);
    EXPECT_EQ(first.Color(), clWhite);
    EXPECT_EQ(second.Color(), LightBlue);
}

TYPED_TEST(FocusControlsTest, ChangingColorOnEnterWaitsForTheNextFocus) {
    TypeParam c;
    focusIn(&c);
    c.setColorOnEnter(0x0000FF00);
    EXPECT_EQ(c.Color(), LightBlue);
    focusOut(&c);
    c.setColorOnExit(0x00000080);
    EXPECT_EQ(c.Color(), clWhite);
    focusIn(&c);
    EXPECT_EQ(c.Color(), 0x0000FF00u);
    focusOut(&c);
    EXPECT_EQ(c.Color(), 0x00000080u);
}

TYPED_TEST(FocusControlsTest, SettingAnEqualValueSendsNoNotification) {
    TypeParam c;
    NotificationCounter counter;
    c.installEventFilter(&counter);
    c.setColorOnEnter(LightBlue);
    c.setColorOnExit(clWhite);
    EXPECT_EQ(counter.count, 0);
    c.setColorOnEnter(0x00123456);
    EXPECT_EQ(counter.count, 1);
    c.setColorOnExit(0x00654321);
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(c.Color(), clWhite) << "a property change does not recolour the control";
}

TEST(FocusControlsTest, CalcEditTruncatesIntegersTowardZero) {
    qvzTRxCalcEdit e;
    for (auto [value, expected] : {std::pair{12.9, 12}, {-3.7, -3}, {0.4, 0}, {2147483647.0, 2147483647}}) {
        e.setValue(value);
        EXPECT_EQ(e.asInteger(), expected) << value;
    }
}

// A window of two inputs, shown and active, the first one focused.
template <class First> struct TwoInputs {
    QWidget window;
    First* first = new First(&window);
    TqvzEdit* second = new TqvzEdit(&window);

    TwoInputs() {
        auto* lay = new QVBoxLayout(&window);
        lay->addWidget(first);
        lay->addWidget(second);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        first->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(first->hasFocus());
    }
};

TEST(FocusControlsTest, ComboStaysBlueWhileItsOwnListIsOpen) {
    TwoInputs<TqvzComboBox> w;
    w.first->addItems({"M1 (SBXPC)", "Quorvex"});
    EXPECT_EQ(w.first->Color(), LightBlue);
    w.first->showPopup();
    ASSERT_TRUE(w.first->view()->isVisible());
    EXPECT_EQ(w.first->Color(), LightBlue) << "the list is part of the control";
    w.first->hidePopup();
    // The offscreen platform leaves no window active after a popup closed; a
    // desktop gives the activation back to the window.
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    EXPECT_TRUE(w.first->hasFocus());
    EXPECT_EQ(w.first->Color(), LightBlue);
    w.second->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w.first->Color(), clWhite) << "leaving the control is its exit";
    EXPECT_EQ(w.second->Color(), LightBlue);
}

TEST(FocusControlsTest, AnotherActiveWindowLeavesTheColourAlone) {
    TwoInputs<qvzTRxCalcEdit> w;
    w.first->selectAll();
    QTest::keyClick(w.first, Qt::Key_Backspace);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(w.first->hasFocus());
    EXPECT_EQ(w.first->Color(), LightBlue);
    EXPECT_EQ(w.first->text(), "") << "the number is not committed either: the operator has not left it";

    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    EXPECT_TRUE(w.first->hasFocus());
    EXPECT_EQ(w.first->Color(), LightBlue);
    QTest::keyClick(w.first, Qt::Key_Tab);
    EXPECT_TRUE(w.second->hasFocus());
    EXPECT_EQ(w.first->Color(), clWhite);
    EXPECT_EQ(w.first->text(), "0") << "an empty number is 0 once the control is left";
}

} // namespace
} // namespace yoklama

/*
 * Drives the form controls through taps, typed keys and screen-reader queries on a 320-wide
 * window. The controls are TextFieldWithError with its caption, clear button and error look, the
 * nib-built CheckmarkButton, ToggleButton's glyphs and named images, and
 * AdjustableTapTargetButton's extended hit area. FormTest narrows the main screen first, then
 * builds a window and a dark form view. Its helpers add a field or a nib check box to the form and
 * lay it out before the test reads frames. Several tests save screenshots of each look.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontMetricsF>
#include <QLineEdit>
#include <cmath>

#include "Categories/UI/AttributedString+Tovrin.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "UserInterface/AdjustableTapTargetButton.h"
#include "UserInterface/CheckmarkButton.h"
#include "UserInterface/Nibs.h"
#include "UserInterface/TextFieldWithError.h"
#include "UserInterface/ToggleButton.h"
#include "platform/system/Screen.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/IconFont.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// Every field is 288 by 56, and the clear-button and text-rect checks derive their numbers from
// this height.
constexpr double formFieldHeight = 56;

// The narrowest phone: every form control must fit it.
class NarrowScreen {
public:
    // Saves the main screen's bounds and narrows them to 320 by 568. The destructor puts the saved
    // bounds back.
    NarrowScreen() : previous_(::tovrin::Screen::main()->bounds()) {
        ::tovrin::Screen::main()->setBounds(QRectF(0, 0, 320, 568));
    }
    ~NarrowScreen() { ::tovrin::Screen::main()->setBounds(previous_); }

private:
    QRectF previous_;
};

// A dark account form on the narrowest phone, with its fields made as the storyboard makes them.
class FormTest : public testing::Test {
protected:
    // Member order matters: narrow is constructed before window, so window.bounds() in SetUp is
    // already 320 by 568, and the window is destroyed before the bounds are restored.
    NarrowScreen narrow;
    ui::ImmediateAnimations immediate;
    ui::Window window{nullptr};
    // Added to the window in SetUp. Every helper adds its controls here.
    ui::View* form = new ui::View();

    void SetUp() override {
        form->setFrame(window.bounds());
        form->setBackgroundColor(tovrinGrayBlack2Color());
        window.addSubview(form);
        window.makeKeyAndVisible();
    }
    // The placeholder constructor is the one that sets the accessibility identifier the first test
    // reads. The field is laid out before it is returned, so its editor and caption already have
    // frames.
    TextFieldWithError* addField(const QString& placeholder, double top) {
        auto* field = new TextFieldWithError(placeholder, QRectF(16, top, 288, formFieldHeight));
        field->setFont(tovrinFont(QStringLiteral("DINOT"), 16));
        field->setTextColor(tovrinOffWhiteColor());
        field->setAttributedPlaceholder(tvr_attributedPlaceholder(placeholder));
        form->addSubview(field);
        field->layoutIfNeeded();
        return field;
    }
    // The nib in a container, filling it, as the sign-up form holds its check boxes.
    CheckmarkButton* addCheckBox(const QString& title, double top) {
        auto* container = new ui::View();
        container->setFrame(QRectF(16, top, 288, 44));
        form->addSubview(container);
        // The nib must hold exactly one top-level view, a CheckmarkButton. The checks use EXPECT
        // rather than ASSERT because gtest's ASSERT macros can't be used in a function that
        // returns a value.
        const auto views = loadNibNamed(QStringLiteral("CheckmarkButton"));
        EXPECT_EQ(views.size(), 1u);
        auto* box = qobject_cast<CheckmarkButton*>(views.front());
        EXPECT_NE(box, nullptr);
        box->setFrame(container->bounds());
        box->setTitle(title);
        container->addSubview(box);
        box->layoutIfNeeded();
        return box;
    }
    void typeInto(TextFieldWithError* field, const QString& text) {
        // Taps only when the field isn't already focused, so a second call keeps typing into the
        // same field. Animations are drained so focus has settled before the keys arrive.
        if (!field->isFirstResponder()) test::tap(field);
        test::drainAnimations();
        test::typeText(text);
    }
    static QRect editorFrame(const TextFieldWithError* field) {
        // The frame of the QLineEdit inside the field. Its top shows whether the text has been
        // shifted down by the padding.
        return field->findChild<QLineEdit*>()->geometry();
    }
};

// Walks one field through four states (empty, error, typed and emptied), checking the caption,
// clear button, background and text rect in each.
TEST_F(FormTest, AFieldHasThreeLooksAndMovesItsTextDownWhileTheCaptionShows) {
    TextFieldWithError* email = addField(QStringLiteral("Email"), 60);
    const QRectF bounds(0, 0, 288, formFieldHeight);

    // Empty, as the storyboard left it: the placeholder names the field.
    EXPECT_EQ(email->accessibilityIdentifier(), QStringLiteral("Email"));
    EXPECT_TRUE(email->isAccessibilityElement());
    EXPECT_TRUE(email->metaLabel()->isHidden());
    EXPECT_FALSE(email->shiftTextWithPadding());
    EXPECT_EQ(email->backgroundColor(), QColor(Qt::transparent));
    // Empty: the text rect is the bounds moved 14 right, (14, 0, 288, 56), with no downward shift.
    EXPECT_EQ(email->textRectForBounds(bounds), bounds.translated(14, 0));
    EXPECT_EQ(editorFrame(email).top(), 0);
    test::saveScreenshot(&window, QStringLiteral("TextFieldWithError-normal"));

    // An error on the empty field: the caption shows the message and the text moves down by 5.
    email->showErrorMessage(QStringLiteral("Please enter your email"));
    email->layoutIfNeeded();
    EXPECT_FALSE(email->metaLabel()->isHidden());
    EXPECT_EQ(email->metaLabel()->text(), QStringLiteral("Please enter your email"));
    EXPECT_TRUE(email->clearButton()->isHidden());
    EXPECT_EQ(email->backgroundColor(), tovrinDestructiveActionColor());
    EXPECT_TRUE(email->shiftTextWithPadding());
    // The 5-point shift is the padding. The width stays 288 because the clear button is hidden
    // while the error shows.
    EXPECT_EQ(email->textRectForBounds(bounds), bounds.translated(14, 5));
    EXPECT_EQ(editorFrame(email).top(), 5);
    // The caption's height is the line height of the 10-point DINOT font, measured here the same
    // way.
    const double captionHeight = QFontMetricsF(tovrinFont(QStringLiteral("DINOT"), 10)).height();
    EXPECT_EQ(email->metaLabel()->frame(), QRectF(14, 5, 288, captionHeight));
    test::saveScreenshot(&window, QStringLiteral("TextFieldWithError-error"));

    // Typing ends the error: the placeholder becomes the caption and the clear button shows.
    typeInto(email, QStringLiteral("kim@example.com"));
    email->layoutIfNeeded();
    EXPECT_EQ(email->text(), QStringLiteral("kim@example.com"));
    EXPECT_FALSE(email->metaLabel()->isHidden());
    EXPECT_EQ(email->metaLabel()->text(), QStringLiteral("Email"));
    EXPECT_EQ(email->metaLabel()->textColor(), tovrinOffWhiteColor());
    EXPECT_EQ(email->textColor(), tovrinOffWhiteColor());
    EXPECT_EQ(email->backgroundColor(), tovrinGrayBlack1Color());
    EXPECT_FALSE(email->clearButton()->isHidden());
    // The clear button stands 5 in from the right edge; the text leaves room for it.
    EXPECT_EQ(email->clearButton()->frame(), QRectF(288 - 45 - 5, (formFieldHeight - 45) / 2, 45, 45));
    // With the button at x 238 (288 - 45 - 5) and y 5.5, the text keeps 243 of the width (288 -
    // 45) and the 5-point shift.
    EXPECT_EQ(email->textRectForBounds(bounds), QRectF(14, 5, 288 - 45, formFieldHeight));
    EXPECT_EQ(email->editingRectForBounds(bounds), email->textRectForBounds(bounds));
    EXPECT_EQ(editorFrame(email).top(), 5);
    EXPECT_EQ(email->metaLabel()->frame(), QRectF(14, 5, 288 - 45, captionHeight));
    test::saveScreenshot(&window, QStringLiteral("TextFieldWithError-editing"));

    // Emptied by typing: the dark ground stays, caption and clear button go, the text moves back up.
    for (int i = 0; i < 15; ++i) test::pressKey(Qt::Key_Backspace);
    email->layoutIfNeeded();
    EXPECT_TRUE(email->text().isEmpty());
    EXPECT_TRUE(email->metaLabel()->isHidden());
    EXPECT_TRUE(email->clearButton()->isHidden());
    // Unlike the untouched field, the background stays tovrinGrayBlack1Color once text has been
    // typed and then removed.
    EXPECT_EQ(email->backgroundColor(), tovrinGrayBlack1Color());
    EXPECT_EQ(email->textRectForBounds(bounds), bounds.translated(14, 0));
    EXPECT_EQ(editorFrame(email).top(), 0);

    ui::TextField sameFont;
    sameFont.setFont(email->font());
    // The field is taller than a plain field with the same font by the caption's height plus 10.
    EXPECT_EQ(email->intrinsicContentSize().height(),
              sameFont.intrinsicContentSize().height() + captionHeight + 10);
}

TEST_F(FormTest, AFieldMadeInCodeHasNoIdentifierAndTakesItsCaptionFromTheLaterPlaceholder) {
    // The rect-only constructor leaves the identifier empty and the padding at 5. A placeholder
    // set later still becomes the caption text, which shows once text is typed.
    auto* field = new TextFieldWithError(QRectF(16, 60, 288, formFieldHeight));
    form->addSubview(field);
    EXPECT_TRUE(field->accessibilityIdentifier().isEmpty());
    EXPECT_EQ(field->paddingSize(), 5);
    field->setPlaceholder(QStringLiteral("Password"));
    EXPECT_EQ(field->placeholder(), QStringLiteral("Password"));
    EXPECT_EQ(field->metaLabel()->text(), QStringLiteral("Password"));
    EXPECT_TRUE(field->metaLabel()->isHidden());
    test::tap(field);
    test::drainAnimations();
    test::typeText(QStringLiteral("x"));
    EXPECT_FALSE(field->metaLabel()->isHidden());
    EXPECT_EQ(field->metaLabel()->text(), QStringLiteral("Password"));
}

// Code that knows only the plain text field (a picker filling it in) still gets the caption and the
// clear button, and the caption from a placeholder set that way.
TEST_F(FormTest, TextAndPlaceholderSetThroughThePlainFieldClassShowTheCaption) {
    TextFieldWithError* field = addField(QStringLiteral("Email"), 60);
    // The setters below are called through the base-class reference, so the subclass's caption and
    // clear button must respond even then.
    ui::TextField& plain = *field;
    plain.setPlaceholder(QStringLiteral("Birthday"));
    plain.setText(QStringLiteral("1 May 1990"));
    EXPECT_EQ(field->text(), QStringLiteral("1 May 1990"));
    EXPECT_FALSE(field->metaLabel()->isHidden());
    EXPECT_EQ(field->metaLabel()->text(), QStringLiteral("Birthday"));
    EXPECT_FALSE(field->clearButton()->isHidden());
    // Clearing the text through the base class hides both again.
    plain.setText(QString());
    EXPECT_TRUE(field->metaLabel()->isHidden());
    EXPECT_TRUE(field->clearButton()->isHidden());
}

// What the screen's editing-changed handler finds when it runs.
struct SeenByScreen {
    QString text;
    bool captionHidden;
    bool clearButtonHidden;
    QColor background;
    // The defaulted equality compares all four members, so one EXPECT_EQ checks the whole
    // snapshot.
    friend bool operator==(const SeenByScreen&, const SeenByScreen&) = default;
};

// Lets gtest print a snapshot readably when a comparison fails.
std::ostream& operator<<(std::ostream& out, const SeenByScreen& seen) {
    return out << '"' << seen.text.toStdString() << "\" caption " << (seen.captionHidden ? "hidden" : "shown")
               << ", clear " << (seen.clearButtonHidden ? "hidden" : "shown") << ", "
               << seen.background.name().toStdString();
}

// The snapshot taken when a backspace empties the field is the reference. Tapping the clear button
// must send one editing-changed event that sees the same state.
TEST_F(FormTest, TheClearButtonRunsTheScreensEditingHandlerAsTyping) {
    TextFieldWithError* email = addField(QStringLiteral("Email"), 60);
    std::vector<SeenByScreen> seen;
    email->addTarget(ui::Control::EditingChanged, [&](ui::Control&) {
        seen.push_back({email->text(), email->metaLabel()->isHidden(), email->clearButton()->isHidden(),
                        email->backgroundColor()});
    });
    typeInto(email, QStringLiteral("k"));
    test::pressKey(Qt::Key_Backspace);
    // One event for the letter and one for the backspace.
    ASSERT_EQ(seen.size(), 2u);
    const SeenByScreen emptiedByTyping = seen.back();
    EXPECT_EQ(emptiedByTyping, (SeenByScreen{QString(), true, true, tovrinGrayBlack1Color()}));

    seen.clear();
    test::typeText(QStringLiteral("kim"));
    // The text is now "kim", so the error arrives on a field that is not empty.
    email->showErrorMessage(QStringLiteral("Email already in use"));
    // The error hides the clear button; the next letter brings it back, and it clears.
    test::typeText(QStringLiteral("m"));
    email->layoutIfNeeded();
    ASSERT_FALSE(email->clearButton()->isHidden());
    seen.clear();
    // Exactly one event, seeing the same text, caption, clear button and background as emptying by
    // backspace did, and the field keeps focus.
    test::tap(email->clearButton());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front(), emptiedByTyping);
    EXPECT_TRUE(email->text().isEmpty());
    EXPECT_TRUE(email->isFirstResponder());
    EXPECT_EQ(email->accessibilityHint(), QString()) << "the error ended with the edit";
}

// What a screen reader says of a field: its name is what it asks for, its value what it holds, and
// an error is its description (and its invalid state) only while the caption shows one.
TEST_F(FormTest, AScreenReaderHearsTheFieldsNameItsTextAndItsErrorApart) {
    TextFieldWithError* email = addField(QStringLiteral("Email"), 60);
    // A screen reader is asked about the field's speaker object, not the field itself.
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(email->accessibilitySpeaker());
    ASSERT_TRUE(heard);
    const struct Step {
        const char* what;
        std::function<void()> action;
        QString value;
        QString error;
    } steps[] = {
        {"untouched", [] {}, QString(), QString()},
        {"typed", [&] { typeInto(email, QStringLiteral("kim")); }, QStringLiteral("kim"), QString()},
        {"refused", [&] { email->showErrorMessage(QStringLiteral("Invalid email")); }, QStringLiteral("kim"),
         QStringLiteral("Invalid email")},
        {"edited again", [&] { test::typeText(QStringLiteral("@")); }, QStringLiteral("kim@"), QString()},
        {"cleared", [&] { test::tap(email->clearButton()); }, QString(), QString()},
        // The window's turn after the error comes too: the field holds the keys already.
        {"refused empty",
         [&] {
             email->showErrorMessage(QStringLiteral("Required"));
             test::drainMainQueue();
         },
         QString(), QStringLiteral("Required")},
        {"editing again",
         [&] {
             // Hiding the keyboard and tapping in again starts a new edit, after which no error is
             // heard.
             test::hideKeyboard(&window);
             test::tap(email);
         },
         QString(), QString()},
    };
    // The steps run in order and build on each other. After each action the test checks that the
    // name stays Email, that the value is the current text, and that the description and invalid
    // state reflect only a current error.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("Email"));
        EXPECT_EQ(heard->text(QAccessible::Value), step.value);
        EXPECT_EQ(heard->text(QAccessible::Description), step.error);
        EXPECT_EQ(bool(heard->state().invalid), !step.error.isEmpty());
    }

    // A password is named like any field, and its text is never read out.
    TextFieldWithError* password = addField(QStringLiteral("Password"), 130);
    password->setSecureTextEntry(true);
    // typeInto taps the password field first, because focus is still on the email field.
    typeInto(password, QStringLiteral("s3cret"));
    QAccessibleInterface* secret = QAccessible::queryAccessibleInterface(password->accessibilitySpeaker());
    EXPECT_EQ(secret->text(QAccessible::Name), QStringLiteral("Password"));
    // A secure entry's value is empty, and its label doesn't contain the typed text either.
    EXPECT_EQ(secret->text(QAccessible::Value), QString());
    EXPECT_FALSE(password->accessibilityLabel().contains(QStringLiteral("s3cret")));
}

// The hit area reaches 4 points past the box to the left and above, but not 6. The title and the
// space just right of the box take no touch. Each accepted tap flips the selection and fires
// TouchUpInside once.
TEST_F(FormTest, TheCheckBoxTakesTouchesAroundItsBoxButNotOnItsTitle) {
    CheckmarkButton* box = addCheckBox(QStringLiteral("Send me news and offers"), 100);
    int tapped = 0;
    box->addTarget(ui::Control::TouchUpInside, [&](ui::Control&) { ++tapped; });
    const QRectF image = box->imageView()->frame();
    // The box starts 22 points in from the check box's left edge, which leaves room for the hit
    // area to extend left.
    EXPECT_EQ(image.left(), 22);
    EXPECT_FALSE(box->titleLabel()->frame().intersects(image));
    const struct {
        const char* where;
        QPointF point;
        bool toggles;
    } touches[] = {
        {"on the box", image.center(), true},
        {"4 left of the box", QPointF(image.left() - 4, image.center().y()), true},
        {"4 above the box", QPointF(image.center().x(), image.top() - 4), true},
        {"6 left of the box", QPointF(image.left() - 6, image.center().y()), false},
        {"on the title", box->titleLabel()->frame().center(), false},
        {"just after the box", QPointF(image.right() + 6, image.center().y()), false},
    };
    // The expected selection, flipped only by the touches marked as toggling.
    bool ticked = false;
    for (const auto& touch : touches) {
        const int before = tapped;
        test::tap(box, touch.point);
        if (touch.toggles) ticked = !ticked;
        EXPECT_EQ(tapped - before, touch.toggles ? 1 : 0) << touch.where;
        EXPECT_EQ(box->isSelected(), ticked) << touch.where;
    }
}

// The error background clears only on a tap that ticks the box. A tap on the title leaves it, and
// a tap that unticks the box keeps it.
TEST_F(FormTest, OnlyATickingTapEndsTheCheckBoxError) {
    CheckmarkButton* box = addCheckBox(QStringLiteral("I accept the terms of use"), 100);
    const QPointF onBox = box->imageView()->frame().center();
    EXPECT_EQ(box->backgroundColor(), QColor(Qt::transparent));
    box->setShowError(true);
    EXPECT_EQ(box->backgroundColor(), tovrinDestructiveActionColor());
    test::tap(box, box->titleLabel()->frame().center());
    EXPECT_EQ(box->backgroundColor(), tovrinDestructiveActionColor());
    test::tap(box, onBox);
    EXPECT_TRUE(box->isSelected());
    EXPECT_EQ(box->backgroundColor(), QColor(Qt::transparent));

    box->setShowError(true);
    test::tap(box, onBox);
    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ(box->backgroundColor(), tovrinDestructiveActionColor());
    box->setShowError(false);
    EXPECT_EQ(box->backgroundColor(), QColor(Qt::transparent));
}

// Glyphs are drawn at 20 points for a 16-point title, a quarter larger.
TEST_F(FormTest, ToggleButtonGlyphsAreAQuarterLargerThanTheTitleAndTakeTheImageColour) {
    auto* toggle = new ToggleButton();
    toggle->titleLabel()->setFont(tovrinFont(QStringLiteral("DINOT"), 16));
    toggle->setTitle(QStringLiteral("Saved phrase"));
    toggle->setTitleColor(tovrinGray1Color(), ui::Control::Highlighted);
    toggle->setNormalIcon(QStringLiteral("fa-star-o"));
    toggle->setSelectedIcon(QStringLiteral("fa-star"));
    toggle->setImageColor(tovrinGoldenRodColor());
    toggle->setFrame(QRectF(16, 100, 288, 44));
    form->addSubview(toggle);

    const double scale = ::tovrin::Screen::main()->scale();
    // The expected image size is the glyph's advance plus 8 points wide and the font's line height
    // tall, each rounded up to a whole device pixel. For example, at scale 2 a 21.3-point width
    // becomes ceil(42.6) / 2 = 21.5.
    auto glyphSize = [&](const char* icon, double size) {
        const QFontMetricsF metrics(ui::IconFont::fontOfSize(size));
        const QString text = ui::IconFont::stringForIconName(QString::fromLatin1(icon));
        return QSizeF(std::ceil((metrics.horizontalAdvance(text) + 8) * scale) / scale,
                      std::ceil(metrics.height() * scale) / scale);
    };
    EXPECT_EQ(toggle->imageForState(ui::Control::Normal).size(), glyphSize("fa-star-o", 20));
    // Sizes 20 and 16 must give different heights, or the size checks could pass at the title's
    // size.
    EXPECT_NE(glyphSize("fa-star-o", 20).height(), glyphSize("fa-star-o", 16).height());
    EXPECT_EQ(toggle->imageForState(ui::Control::Selected).size(), glyphSize("fa-star", 20));
    EXPECT_EQ(toggle->normalIcon(), QStringLiteral("fa-star-o"));
    EXPECT_EQ(toggle->selectedIcon(), QStringLiteral("fa-star"));

    using Mode = ui::Image::RenderingMode;
    const struct {
        int state;
        Mode mode;
    } looks[] = {{ui::Control::Normal, Mode::AlwaysTemplate},
                 {ui::Control::Highlighted, Mode::AlwaysOriginal},
                 {ui::Control::Selected, Mode::AlwaysTemplate},
                 {ui::Control::Selected | ui::Control::Highlighted, Mode::AlwaysOriginal}};
    // Highlighted states, alone or combined with Selected, render the image as is. Normal and
    // Selected render it as a template.
    for (const auto& look : looks) {
        EXPECT_EQ(toggle->imageForState(look.state).renderingMode(), look.mode) << look.state;
    }
    // Selected plus highlighted takes the title colour that was set for Highlighted alone.
    EXPECT_EQ(toggle->titleColorForState(ui::Control::Selected | ui::Control::Highlighted),
              tovrinGray1Color());
    EXPECT_EQ(toggle->titleLabel()->numberOfLines(), 0);

    // The glyph shows in the image colour.
    toggle->setSelected(true);
    toggle->layoutIfNeeded();
    const QImage shown = toggle->imageView()->grab().toImage();
    // Counts pixels of exactly the image colour in the grabbed image view. More than 20 such
    // pixels show that the glyph is drawn in that colour.
    int golden = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) == tovrinGoldenRodColor().rgb()) ++golden;
        }
    }
    EXPECT_GT(golden, 20);
    EXPECT_EQ(toggle->imageColor(), tovrinGoldenRodColor());
}

// A named image gains 12 points of width before the title, and an unknown name gives a null image.
TEST_F(FormTest, ToggleButtonNamedImagesGetRoomBeforeTheTitle) {
    ToggleButton toggle;
    toggle.setNormalImageName(QStringLiteral("checkmarkButtonUnchecked"));
    toggle.setSelectedImageName(QStringLiteral("checkmarkButtonChecked"));
    const QSizeF named = ui::Image::named(QStringLiteral("checkmarkButtonChecked")).size();
    ASSERT_FALSE(named.isEmpty());
    EXPECT_EQ(toggle.imageForState(ui::Control::Selected).size(), named + QSizeF(12, 0));
    EXPECT_EQ(toggle.imageForState(ui::Control::Normal).size(),
              ui::Image::named(QStringLiteral("checkmarkButtonUnchecked")).size() + QSizeF(12, 0));
    EXPECT_EQ(toggle.normalImageName(), QStringLiteral("checkmarkButtonUnchecked"));
    EXPECT_EQ(toggle.selectedImageName(), QStringLiteral("checkmarkButtonChecked"));
    toggle.setNormalImageName(QStringLiteral("no such image"));
    EXPECT_TRUE(toggle.imageForState(ui::Control::Normal).isNull());
}

// A 20 by 20 button whose hit area grows by the extension on every side, with points measured from
// its top-left corner. With an extension of 25, points from -24 to 44 land and -26 or 46 miss.
// With 20, -19 lands and -24 misses.
TEST_F(FormTest, ASmallButtonTakesTouchesAsFarAsItsExtensionReaches) {
    auto* button = new AdjustableTapTargetButton();
    button->setFrame(QRectF(150, 300, 20, 20));
    form->addSubview(button);
    int tapped = 0;
    button->addTarget(ui::Control::TouchUpInside, [&](ui::Control&) { ++tapped; });
    EXPECT_EQ(button->tapTargetExtension(), 0);
    const struct {
        double extension;
        QPointF point;  // from the button's top-left corner
        bool takes;
    } touches[] = {
        {0, {10, 10}, true},    {0, {-4, 10}, false},  {25, {-24, -24}, true}, {25, {44, 44}, true},
        {25, {-24, 44}, true},  {25, {10, -24}, true}, {25, {-26, 10}, false}, {25, {46, 10}, false},
        {25, {10, -26}, false}, {25, {10, 46}, false}, {20, {-19, 10}, true},  {20, {-24, 10}, false},
    };
    // The extension is set before each tap, so the cases can change it freely.
    for (const auto& touch : touches) {
        button->setTapTargetExtension(touch.extension);
        const int before = tapped;
        test::tap(button, touch.point);
        EXPECT_EQ(tapped - before, touch.takes ? 1 : 0)
            << "extension " << touch.extension << " at " << touch.point.x() << ", " << touch.point.y();
    }
}

// Three check boxes 52 points apart (44 high plus 8) in unticked, ticked and error states, plus
// two toggles, one of them selected, all saved as one screenshot.
TEST_F(FormTest, ScreenshotsOfTheCheckBoxesAndToggles) {
    addCheckBox(QStringLiteral("Send me news and offers"), 60);
    CheckmarkButton* ticked =
        addCheckBox(QStringLiteral("I accept the terms of use and the privacy policy"), 112);
    // Ticked by tapping the centre of the box.
    test::tap(ticked, ticked->imageView()->frame().center());
    CheckmarkButton* refused = addCheckBox(QStringLiteral("I accept the terms of use"), 164);
    refused->setShowError(true);
    for (int i = 0; i < 2; ++i) {
        auto* toggle = new ToggleButton();
        toggle->titleLabel()->setFont(tovrinFont(QStringLiteral("DINOT"), 16));
        toggle->setTitle(i == 0 ? QStringLiteral("Save phrase") : QStringLiteral("Saved"));
        toggle->setTitleColor(tovrinOffWhiteColor());
        toggle->setNormalIcon(QStringLiteral("fa-star-o"));
        toggle->setSelectedIcon(QStringLiteral("fa-star"));
        toggle->setImageColor(tovrinGoldenRodColor());
        toggle->setSelected(i == 1);
        toggle->setFrame(QRectF(16, 230 + 52 * i, 288, 44));
        form->addSubview(toggle);
    }
    form->layoutIfNeeded();
    EXPECT_TRUE(ticked->isSelected());
    test::saveScreenshot(&window, QStringLiteral("CheckmarkButton-and-ToggleButton"));
}

}  // namespace
}  // namespace tovrin

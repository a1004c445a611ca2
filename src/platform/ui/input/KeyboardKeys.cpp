/*
 * Draws the keys of the emulated keyboard as child Key views and turns touches on them, or a
 * screen reader's activation, into QKeyEvents sent to the served responder's focused widget. serve
 * picks a page from the responder's keyboard type and resets shift. rebuild makes one Key per
 * entry of rows(), and layoutSubviews walks rows() again in the same order, so keys_ and rows()
 * must stay in step; both skip the number pads' empty place. setPage sets the titles and the shift
 * light. A touch presses the key under the finger and follows it, and the key acts on lift, except
 * delete, which types on touch down and repeats while held.
 */
#include "platform/ui/input/KeyboardKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/text/Font.h"

namespace tovrin::ui {
namespace {

constexpr double KeyGap = 6;
constexpr double KeyHeight = 42;
const QColor CharacterKeyColor(255, 255, 255);
const QColor FunctionKeyColor(171, 178, 188);
const QColor KeyShadowColor(136, 138, 142);
const QColor ActionKeyColor(0, 122, 255);

QString returnTitle(ReturnKeyType type) {
    switch (type) {
        case ReturnKeyType::Go:
            return QStringLiteral("Go");
        case ReturnKeyType::Next:
            return QStringLiteral("Next");
        case ReturnKeyType::Done:
            return QStringLiteral("Done");
        case ReturnKeyType::Send:
            return QStringLiteral("Send");
        case ReturnKeyType::Search:
            return QStringLiteral("Search");
        case ReturnKeyType::Default:
            break;
    }
    return QStringLiteral("return");
}

// As on the phone, a return key that acts (Go, Done, …) stands out; "return" and "Next" do not.
bool returnStandsOut(ReturnKeyType type) {
    // A plain return and Next keep the function colour; every other type is drawn in the action
    // colour.
    return type != ReturnKeyType::Default && type != ReturnKeyType::Next;
}

bool isLetter(const QString& label) {
    // Only a single lowercase ASCII letter counts. Uppercase letters, digits, symbols and words
    // such as "space" are neither shifted nor mapped to a letter key code.
    return label.size() == 1 && label.at(0) >= QLatin1Char('a') && label.at(0) <= QLatin1Char('z');
}

}  // namespace

// A key is a button: a screen reader presses it as a finger types it, and hears shift as on or off.
class KeyboardKeys::Key : public View {
public:
    Key(KeyDefinition definition, KeyboardKeys* keys)
        : View(keys), keys_(keys), definition_(std::move(definition)) {
        setAccessibilityRole(QAccessible::Button);
    }

    const KeyDefinition& definition() const { return definition_; }
    void setTitle(const QString& title, const QString& name) {
        title_ = title;
        setAccessibilityLabel(name);
        update();
    }
    void setPressed(bool pressed) {
        pressed_ = pressed;
        update();
    }
    bool isPressed() const { return pressed_; }
    void setStandsOut(bool standsOut) { standsOut_ = standsOut; }
    void setLit(bool lit) {
        // Every call repaints, but the checked state is announced only when it really changes.
        const bool changed = lit != lit_;
        lit_ = lit;
        update();
        if (changed) accessibility::announceStates(this, accessibility::checkedState());
    }
    QAccessible::State accessibilityState() const override {
        QAccessible::State state;
        // Only shift is checkable; every other key reports an empty state.
        if (definition_.kind != Kind::Shift) return state;
        state.checkable = true;
        state.checked = lit_;
        return state;
    }
    bool accessibilityActivate() override {
        // The keys may already be gone while this key waits for deleteLater. In that case the
        // activation is refused.
        if (!keys_) return false;
        keys_->pressFromAssistiveTechnology(this);
        return true;
    }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override {
        painter.setRenderHint(QPainter::Antialiasing);
        const bool character = definition_.kind == Kind::Character || definition_.kind == Kind::Space;
        QColor fill = character ? CharacterKeyColor : FunctionKeyColor;
        QColor ink = Qt::black;
        if (definition_.kind == Kind::Return && standsOut_) {
            fill = ActionKeyColor;
            ink = Qt::white;
        }
        // Shift, while on, is drawn white like a character key.
        if (lit_) fill = CharacterKeyColor;
        // A pressed key swaps to the other kind's colour, as the phone's keys darken or light up.
        if (pressed_)
            fill = character || (definition_.kind == Kind::Return && standsOut_) ? FunctionKeyColor
                                                                                 : CharacterKeyColor;
        // The face leaves its bottom pixel free. The shadow, drawn one pixel lower, shows only as
        // that bottom edge.
        const QRectF face = rect.adjusted(0, 0, 0, -1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(KeyShadowColor);
        painter.drawRoundedRect(face.translated(0, 1), 5, 5);
        painter.setBrush(fill);
        painter.drawRoundedRect(face, 5, 5);
        painter.setPen(ink);
        // Single-character letters and symbols get the larger font; words such as "space",
        // "return" or "ABC" get the smaller one.
        const bool glyph = definition_.kind == Kind::Character && title_.size() == 1;
        painter.setFont(glyph ? Font::systemFont(22) : Font::systemFont(16));
        painter.drawText(face, Qt::AlignCenter, title_);
    }

private:
    QPointer<KeyboardKeys> keys_;
    KeyDefinition definition_;
    QString title_;
    bool pressed_ = false;
    bool standsOut_ = false;
    bool lit_ = false;
};

KeyboardKeys::KeyboardKeys(QWidget* parent) : View(parent) {
    setBackgroundColor(QColor(209, 212, 217));
    setAccessibilityIdentifier(QStringLiteral("KeyboardKeys"));
    // Builds the letters page with no responder; serve replaces it.
    rebuild();
}

KeyboardKeys::~KeyboardKeys() = default;

void KeyboardKeys::serve(View* responder) {
    responder_ = responder;
    // Shift is one-shot and belongs to one field, so each new responder starts unshifted.
    shifted_ = false;
    const KeyboardType type = responder ? responder->keyboardType() : KeyboardType::Default;
    switch (type) {
        case KeyboardType::NumberPad:
            page_ = Page::NumberPad;
            break;
        case KeyboardType::DecimalPad:
            page_ = Page::DecimalPad;
            break;
        case KeyboardType::PhonePad:
            page_ = Page::PhonePad;
            break;
        // Email, URL and every other type use the letters page. Email and URL only add keys to its
        // bottom row in rows().
        default:
            page_ = Page::Letters;
            break;
    }
    rebuild();
}

std::vector<KeyboardKeys::Row> KeyboardKeys::rows() const {
    // units is a key's width in tenths of the row. A width of 0 means the key shares whatever the
    // row leaves, as the space bar does.
    auto characters = [](const QString& keys, double units = 1) {
        Row row;
        for (const QChar key : keys) row.push_back({Kind::Character, QString(key), units});
        return row;
    };
    auto joined = [](std::initializer_list<Row> parts) {
        Row row;
        for (const Row& part : parts) row.insert(row.end(), part.begin(), part.end());
        return row;
    };
    const KeyDefinition shift{Kind::Shift, QStringLiteral("shift"), 1.5};
    const KeyDefinition erase{Kind::Delete, QStringLiteral("delete"), 1.5};
    // Each pad key takes a third of the row.
    const KeyDefinition padErase{Kind::Delete, QStringLiteral("delete"), 10.0 / 3};
    const KeyDefinition space{Kind::Space, QStringLiteral("space"), 0};
    const KeyDefinition enter{Kind::Return, QStringLiteral("return"), 2.5};
    const KeyDefinition toLetters{Kind::PageSwitch, QStringLiteral("ABC"), 1.25, Page::Letters};
    const KeyDefinition toNumbers{Kind::PageSwitch, QStringLiteral("123"), 1.25, Page::Numbers};
    // The label and target are filled in for each page below.
    const KeyDefinition punctuation = {Kind::PageSwitch, {}, 1.5};
    const bool email = responder_ && responder_->keyboardType() == KeyboardType::EmailAddress;
    const bool url = responder_ && responder_->keyboardType() == KeyboardType::URL;
    const double pad = 10.0 / 3;
    switch (page_) {
        case Page::Letters: {
            Row bottom{toNumbers, space};
            if (email) bottom = joined({bottom, characters(QStringLiteral("@."))});
            if (url) bottom = joined({bottom, characters(QStringLiteral("/."))});
            bottom.push_back(enter);
            // Letter rows hold ten units, nine (centred) and 1.5 + 7 + 1.5 for shift, letters and
            // delete.
            return {characters(QStringLiteral("qwertyuiop")), characters(QStringLiteral("asdfghjkl")),
                    joined({{shift}, characters(QStringLiteral("zxcvbnm")), {erase}}), bottom};
        }
        case Page::Numbers:
        case Page::Symbols: {
            const bool numbers = page_ == Page::Numbers;
            KeyDefinition other = punctuation;
            other.label = numbers ? QStringLiteral("#+=") : QStringLiteral("123");
            other.target = numbers ? Page::Symbols : Page::Numbers;
            // The third row is 1.5 + 5 × 1.4 + 1.5 = 10 units.
            return {characters(numbers ? QStringLiteral("1234567890") : QStringLiteral("[]{}#%^*+=")),
                    characters(numbers ? QStringLiteral("-/:;()$&@\"") : QStringLiteral("_\\|~<>€£¥•")),
                    joined({{other}, characters(QStringLiteral(".,?!'"), 1.4), {erase}}),
                    {toLetters, space, enter}};
        }
        case Page::NumberPad:
        case Page::DecimalPad:
        case Page::PhonePad: {
            Row bottom;
            if (page_ == Page::DecimalPad) bottom = characters(QStringLiteral("."), pad);
            if (page_ == Page::PhonePad) bottom = characters(QStringLiteral("+"), pad);
            // The number pad's empty place takes a key's room but becomes no Key, which leaves a
            // gap left of the 0.
            if (page_ == Page::NumberPad) bottom.push_back({Kind::Space, {}, pad});  // an empty place
            bottom = joined({bottom, characters(QStringLiteral("0"), pad), {padErase}});
            return {characters(QStringLiteral("123"), pad), characters(QStringLiteral("456"), pad),
                    characters(QStringLiteral("789"), pad), bottom};
        }
    }
    return {};
}

void KeyboardKeys::rebuild() {
    // The held key is about to be deleted, so the repeat stops and no key stays pressed.
    repeat_.stop();
    pressed_ = nullptr;
    // The keys made anew for a field are one change of the keyboard a screen reader reads from it,
    // not each a key appearing: they come with it, as it comes back where it stood.
    const bool shown = isVisible();
    // The whole view is hidden while its keys are replaced and shown again at the end.
    if (shown) hide();
    // A key may be the one whose touch is being handled: it goes once that is over.
    for (Key* key : keys_) {
        // Hidden at once but deleted later.
        key->hide();
        key->deleteLater();
    }
    keys_.clear();
    const ReturnKeyType returnType = responder_ ? responder_->returnKeyType() : ReturnKeyType::Default;
    const bool pad = page_ == Page::NumberPad || page_ == Page::DecimalPad || page_ == Page::PhonePad;
    for (const Row& row : rows()) {
        for (const KeyDefinition& definition : row) {
            // Pads skip their Space entries, which only mark the empty place; layoutSubviews skips
            // the same entries.
            if (definition.kind == Kind::Space && pad) continue;
            auto* key = new Key(definition, this);
            const QString name =
                definition.kind == Kind::Return ? QStringLiteral("return") : definition.label;
            // The return key is always "Key.return" whatever its title. Other keys use their
            // label, such as "Key.q" or "Key.shift".
            key->setAccessibilityIdentifier(QStringLiteral("Key.") + name);
            if (definition.kind == Kind::Return) key->setStandsOut(returnStandsOut(returnType));
            key->show();
            keys_.push_back(key);
        }
    }
    setPage(page_);
    setNeedsLayout();
    layoutIfNeeded();
    if (shown) show();
}

// Titles follow the page and the shift state.
void KeyboardKeys::setPage(Page page) {
    page_ = page;
    const ReturnKeyType returnType = responder_ ? responder_->returnKeyType() : ReturnKeyType::Default;
    for (Key* key : keys_) {
        const KeyDefinition& definition = key->definition();
        switch (definition.kind) {
            case Kind::Character: {
                const QString shown =
                    isLetter(definition.label) && shifted_ ? definition.label.toUpper() : definition.label;
                key->setTitle(shown, shown);
                break;
            }
            case Kind::Shift:
                key->setTitle(QStringLiteral("⇧"), definition.label);
                key->setLit(shifted_);
                break;
            case Kind::Delete:
                key->setTitle(QStringLiteral("⌫"), definition.label);
                break;
            case Kind::Space:
                key->setTitle(definition.label, definition.label);
                break;
            case Kind::Return:
                key->setTitle(returnTitle(returnType), returnTitle(returnType));
                break;
            case Kind::PageSwitch: {
                // Page switch keys are named by their target page, not by their label.
                const QString name = definition.target == Page::Letters   ? QStringLiteral("more, letters")
                                     : definition.target == Page::Numbers ? QStringLiteral("more, numbers")
                                                                          : QStringLiteral("more, symbols");
                key->setTitle(definition.label, name);
                break;
            }
        }
    }
}

void KeyboardKeys::layoutSubviews() {
    const QRectF area = bounds();
    // Four rows share the height, and a unit is one tenth of the width after a half gap at each
    // edge. For example, at 390 by 216 the pitch is 54, a unit is 38.4, and each 42-point key sits
    // 6 points down in its row.
    const double pitch = area.height() / 4;
    const double unit = (area.width() - KeyGap / 2 * 2) / 10;
    size_t index = 0;
    const std::vector<Row> all = rows();
    const bool pad = page_ == Page::NumberPad || page_ == Page::DecimalPad || page_ == Page::PhonePad;
    for (size_t row = 0; row < all.size(); ++row) {
        double fixed = 0;
        int filling = 0;
        for (const KeyDefinition& definition : all[row]) {
            fixed += definition.units;
            if (definition.units == 0) ++filling;
        }
        // In the letters bottom row, 1.25 + 2.5 = 3.75 units are fixed, so the space bar gets 6.25
        // units, or 4.25 with email's @ and . keys. A row with no filler and under ten units is
        // centred by the x offset, so nine letters start half a unit in.
        const double fill = filling ? std::max(0.0, 10 - fixed) / filling : 0;
        const double used = fixed + fill * filling;
        double x = KeyGap / 2 + (10 - used) * unit / 2;
        const double y = row * pitch + (pitch - KeyHeight) / 2;
        for (const KeyDefinition& definition : all[row]) {
            const double width = (definition.units == 0 ? fill : definition.units) * unit;
            const bool placeholder = definition.kind == Kind::Space && pad;
            // Placeholders take room but get no key. index follows keys_ in the order rebuild made
            // them.
            if (!placeholder && index < keys_.size()) {
                // Inset by half a gap on each side, so neighbouring keys stand a full gap apart.
                keys_[index++]->setFrame(QRectF(x + KeyGap / 2, y, width - KeyGap, KeyHeight));
            }
            x += width;
        }
    }
}

KeyboardKeys::Key* KeyboardKeys::keyAt(const QPointF& windowLocation) const {
    for (Key* key : keys_) {
        if (key->isHidden()) continue;
        // The window location is mapped into each key. The hit area grows by half a gap sideways
        // and a full gap up and down, which covers the 12 points between 42-point keys in 54-point
        // rows. The first key in keys_ order that matches wins.
        const QPointF point = key->mapFrom(key->QWidget::window(), windowLocation);
        // Touches between keys go to the nearest: the gaps belong to the keys around them.
        if (QRectF(key->rect()).adjusted(-KeyGap / 2, -KeyGap, KeyGap / 2, KeyGap).contains(point))
            return key;
    }
    return nullptr;
}

View* KeyboardKeys::pressedKey() const {
    return pressed_;
}

void KeyboardKeys::press(Key* key) {
    // Pressing the same key again changes nothing. Otherwise the old key is released first, and
    // null releases every key.
    if (pressed_ == key) return;
    if (pressed_) pressed_->setPressed(false);
    pressed_ = key;
    if (key) key->setPressed(true);
}

void KeyboardKeys::touchesBegan(const Touches& touches) {
    Key* key = keyAt(touches.front().windowLocation);
    press(key);
    // Delete types once on touch down, then repeats after the first delay. Other keys act on lift
    // in touchesEnded.
    if (key && key->definition().kind == Kind::Delete) {
        type(Qt::Key_Backspace, {});
        repeat_.start(RepeatDelayMilliseconds);
    }
}

void KeyboardKeys::touchesMoved(const Touches& touches) {
    // A held delete keeps its key; any other press follows the finger, as on the phone.
    if (repeat_.isActive()) return;
    press(keyAt(touches.front().windowLocation));
}

void KeyboardKeys::touchesEnded(const Touches&) {
    repeat_.stop();
    // Released before acting because activate may rebuild. Delete is skipped here because it
    // already typed on touch down.
    QPointer<Key> key = pressed_;
    press(nullptr);
    if (key && key->definition().kind != Kind::Delete) activate(key->definition());
}

void KeyboardKeys::touchesCancelled(const Touches&) {
    repeat_.stop();
    press(nullptr);
}

// A press without a finger: delete takes one character, as a short touch does.
void KeyboardKeys::pressFromAssistiveTechnology(Key* key) {
    if (key->definition().kind == Kind::Delete) {
        type(Qt::Key_Backspace, {});
        return;
    }
    activate(key->definition());
}

void KeyboardKeys::repeatDelete() {
    // Each repeat restarts the timer at the repeat interval rather than at the first delay.
    repeat_.start(RepeatIntervalMilliseconds);
    type(Qt::Key_Backspace, {});
}

void KeyboardKeys::activate(const KeyDefinition& definition) {
    switch (definition.kind) {
        case Kind::Character: {
            const QChar character = definition.label.at(0);
            if (isLetter(definition.label)) {
                // Shift is used up by one letter. It is cleared and the titles are redrawn before
                // typing, so a shifted "a" types "A" and the next letter comes out lowercase.
                const bool upper = shifted_;
                if (shifted_) {
                    shifted_ = false;
                    setPage(page_);
                }
                // Qt's letter key codes run in order from Key_A, so 'c' gives Key_A + 2, which is
                // Key_C.
                type(Qt::Key_A + (character.unicode() - 'a'),
                     upper ? definition.label.toUpper() : definition.label);
                return;
            }
            // For printable ASCII, a Qt key code is the character's uppercase code, so '7' stays
            // '7'. Beyond ASCII (€, £, •) the key is unknown and only the text carries the
            // character.
            type(character.unicode() < 0x7f ? character.toUpper().unicode() : int(Qt::Key_unknown),
                 definition.label);
            return;
        }
        case Kind::Shift:
            shifted_ = !shifted_;
            setPage(page_);
            return;
        case Kind::Delete:
            // Delete has already typed on press or through the assistive path.
            return;
        case Kind::Space:
            type(Qt::Key_Space, QStringLiteral(" "));
            return;
        case Kind::Return:
            type(Qt::Key_Return, QStringLiteral("\r"));
            return;
        case Kind::PageSwitch:
            // A page switch resets shift and rebuilds, because each page has different keys.
            shifted_ = false;
            page_ = definition.target;
            rebuild();
            return;
    }
}

// The event goes where a physical key's would: the responder's focused editor.
void KeyboardKeys::type(int key, const QString& text) {
    if (!responder_) return;
    // Goes straight to the responder's focus widget, or to the responder itself when it has none.
    // sendEvent is synchronous, so the press is handled before the release is made.
    QWidget* receiver = responder_->focusWidget() ? responder_->focusWidget() : responder_.data();
    QPointer<QWidget> guard(receiver);
    const Qt::KeyboardModifiers modifiers =
        text.size() == 1 && text.at(0).isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(receiver, &press);
    // Handling the press may have destroyed the receiver; in that case no release is sent.
    if (!guard) return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(receiver, &release);
}

}  // namespace tovrin::ui

#pragma once

#include <QPointer>
#include <vector>

#include "platform/ui/input/InputDeadline.h"
#include "platform/ui/views/View.h"

namespace tovrin::ui {

// The drawn keys of the soft keyboard. A key types into the responder it serves by sending the
// key event a physical key would send to the responder's editor, so should-change hooks, length
// limits and the Return action apply alike. The layout follows the responder's keyboard type
// (letters, numbers and symbols, or a number, decimal or phone pad) and the return key its label.
// Each key is a view named "Key.<label>" (the label a screen reader says), e.g. "Key.a", "Key.@",
// "Key.shift", "Key.delete", "Key.space", "Key.more, numbers"; a screen reader hears it as a button
// and presses it.
class KeyboardKeys : public View {
    Q_OBJECT
public:
    enum class Page { Letters, Numbers, Symbols, NumberPad, DecimalPad, PhonePad };

    explicit KeyboardKeys(QWidget* parent = nullptr);
    ~KeyboardKeys() override;

    // Shows the first page of the responder's keyboard type.
    void serve(View* responder);
    Page page() const { return page_; }
    bool isShifted() const { return shifted_; }
    // The key under the finger, drawn pressed; null when none is.
    View* pressedKey() const;

    // Holding delete repeats after this long, then at every interval.
    static constexpr int RepeatDelayMilliseconds = 450;
    static constexpr int RepeatIntervalMilliseconds = 90;

    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void touchesCancelled(const Touches& touches) override;

protected:
    void layoutSubviews() override;

private:
    class Key;
    enum class Kind { Character, Shift, Delete, Space, Return, PageSwitch };
    struct KeyDefinition {
        Kind kind;
        QString label;
        double units = 1;
        Page target = Page::Letters;
    };
    using Row = std::vector<KeyDefinition>;

    std::vector<Row> rows() const;
    void rebuild();
    void setPage(Page page);
    Key* keyAt(const QPointF& windowLocation) const;
    void press(Key* key);
    void pressFromAssistiveTechnology(Key* key);
    void activate(const KeyDefinition& definition);
    void type(int key, const QString& text);
    void repeatDelete();

    QPointer<View> responder_;
    Page page_ = Page::Letters;
    bool shifted_ = false;
    std::vector<Key*> keys_;
    QPointer<Key> pressed_;
    InputDeadline repeat_{[this] { repeatDelete(); }};
};

}  // namespace tovrin::ui

#pragma once

#include <QPointer>
#include <QStringList>
#include <memory>

#include "Profile/Screens/BasicEditProfileAttributeView.h"
#include "UserInterface/ContainedPicker.h"
#include "platform/ui/views/View.h"

namespace tovrin {

class ProfileAttributePicker;

class ProfileAttributePickerDelegate {
public:
    virtual ~ProfileAttributePickerDelegate() = default;
    virtual void profileAttributePickerWasTapped(ProfileAttributePicker& picker) = 0;
};

// A form row for an attribute chosen from a fixed list: the name and the chosen value on one line,
// and below it a wheel that opens and closes in place. The wheel's first row is "Do Not Show" (no
// value); the selected index counts the real options only, -1 (`NotFound`) being the opt-out row.
// A tap on the line only tells the delegate, which opens or closes the wheel.
class ProfileAttributePicker : public ui::View, public ContainedPickerDelegate {
    Q_OBJECT
public:
    static constexpr qint64 NotFound = -1;

    ProfileAttributePicker(const QString& attributeName, const QStringList& possibleValues,
                           QWidget* parent = nullptr);
    ~ProfileAttributePicker() override;

    std::shared_ptr<ProfileAttributePickerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ProfileAttributePickerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    BasicEditProfileAttributeView* attributeView() const { return attributeView_; }
    ContainedPicker* pickerView() const { return pickerView_; }
    const QString& optOutValue() const { return optOutValue_; }

    // The wheel's rows after the opt-out row, by position.
    QStringList possibleValues() const;
    void setPossibleValues(const QStringList& values);
    qint64 selectedIndex() const;
    // Out of range (or `NotFound`) selects the opt-out row and shows no value.
    void setSelectedIndex(qint64 index);
    void setPossibleValues(const QStringList& values, qint64 selectedIndex);

    // Whether the member turned the wheel; setting the index from code does not count.
    bool wasChangedByMember() const { return wasChangedByMember_; }

    bool isPickerOpen() const;
    void openPicker();
    void closePicker();

    void containedPickerDidSelectRow(ContainedPicker& picker, int row) override;

    QSizeF sizeThatFits(const QSizeF& size) const override;

protected:
    void layoutSubviews() override;

private:
    void attributeViewWasTapped();

    std::weak_ptr<ProfileAttributePickerDelegate> delegate_;
    QPointer<BasicEditProfileAttributeView> attributeView_;
    QPointer<ContainedPicker> pickerView_;
    QString optOutValue_;
    bool wasChangedByMember_ = false;
    // The wheel holds its delegate weakly: this handle lives as long as the row.
    std::shared_ptr<char> delegateLifetime_ = std::make_shared<char>();
};

}  // namespace tovrin

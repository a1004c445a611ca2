#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "Profile/Screens/BasicEditProfileAttributeView.h"
#include "Profile/Screens/EditProfileAttributeToggle.h"
#include "Profile/Screens/LabelledTextViewWithCharacterLimit.h"
#include "Profile/Screens/LabelledTextViewWithDisclosure.h"
#include "Profile/Screens/ProfileAttributePicker.h"
#include "UserInterface/ModeratedImageView.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/View.h"

namespace tovrin {

namespace ui {
class BarButtonItem;
class Toolbar;
}  // namespace ui

// The edit-profile form: the own photo with its camera badge, then every row of the own profile in
// a fixed order, in three sections parted by grey bands (name and about-me; show age, age and the
// attributes; the three social handles with their logos). One keyboard toolbar with Done serves the
// six rows that type. The form only builds and lays out its rows; it is as tall as its content.
class EditProfileView : public ui::View {
    Q_OBJECT
public:
    static constexpr double Spacing = 10;
    static constexpr double SectionBandHeight = 42;
    static constexpr double PhotoSide = 160;
    static constexpr double CameraBadgeSide = 36;

    explicit EditProfileView(QWidget* parent = nullptr);
    ~EditProfileView() override;

    ModeratedImageView* profileImageView() const { return profileImageView_; }
    ui::ImageView* cameraImageView() const { return cameraImageView_; }
    LabelledTextViewWithCharacterLimit* editNameView() const { return editNameView_; }
    LabelledTextViewWithCharacterLimit* editAboutMeView() const { return editAboutMeView_; }
    EditProfileAttributeToggle* editShowAgeView() const { return editShowAgeView_; }
    BasicEditProfileAttributeView* editAgeView() const { return editAgeView_; }
    ProfileAttributePicker* editHeightView() const { return editHeightView_; }
    ProfileAttributePicker* editWeightView() const { return editWeightView_; }
    ProfileAttributePicker* editBodyTypeView() const { return editBodyTypeView_; }
    ProfileAttributePicker* editEthnicityView() const { return editEthnicityView_; }
    ProfileAttributePicker* editRelationshipStatusView() const { return editRelationshipStatusView_; }
    LabelledTextViewWithDisclosure* editTribesView() const { return editTribesView_; }
    LabelledTextViewWithDisclosure* editLookingForView() const { return editLookingForView_; }
    LabelledTextViewWithCharacterLimit* editInstagramView() const { return editInstagramView_; }
    LabelledTextViewWithCharacterLimit* editTwitterView() const { return editTwitterView_; }
    LabelledTextViewWithCharacterLimit* editFacebookView() const { return editFacebookView_; }
    const std::shared_ptr<ui::BarButtonItem>& doneButton() const { return doneButton_; }
    const std::shared_ptr<ui::Toolbar>& keyboardToolbar() const { return toolbar_; }
    // The three logos: Instagram, Twitter, Facebook.
    const std::vector<QPointer<ui::Label>>& socialNetworkIcons() const { return icons_; }
    // The five picker rows, in form order.
    std::vector<ProfileAttributePicker*> pickerRows() const;
    // The six rows that type, in form order.
    std::vector<ui::View*> keyboardRows() const;

    // A new logo label: the icon font's glyph at 25 pt in the colour.
    static ui::Label* buildSocialNetworkIcon(const QString& iconName, const QColor& color);
    // A new grey band with a pixel line on its top and bottom edges.
    static ui::View* buildSpacerView();

    QSizeF sizeThatFits(const QSizeF& size) const override;
    // The photo on top, then the rows below it, as they stand.
    QWidgetList accessibilityOrder(QWidgetList shown) const override;

protected:
    void layoutSubviews() override;

private:
    void setupRows();
    void setupLayout();
    void setupToolbar();
    // Lays the form out at the width, or only measures it without `place`; the height it takes.
    double layoutForWidth(double width, bool place) const;

    QPointer<ModeratedImageView> profileImageView_;
    QPointer<ui::ImageView> cameraImageView_;
    QPointer<LabelledTextViewWithCharacterLimit> editNameView_;
    QPointer<LabelledTextViewWithCharacterLimit> editAboutMeView_;
    QPointer<EditProfileAttributeToggle> editShowAgeView_;
    QPointer<BasicEditProfileAttributeView> editAgeView_;
    QPointer<ProfileAttributePicker> editHeightView_;
    QPointer<ProfileAttributePicker> editWeightView_;
    QPointer<ProfileAttributePicker> editBodyTypeView_;
    QPointer<ProfileAttributePicker> editEthnicityView_;
    QPointer<ProfileAttributePicker> editRelationshipStatusView_;
    QPointer<LabelledTextViewWithDisclosure> editTribesView_;
    QPointer<LabelledTextViewWithDisclosure> editLookingForView_;
    QPointer<LabelledTextViewWithCharacterLimit> editInstagramView_;
    QPointer<LabelledTextViewWithCharacterLimit> editTwitterView_;
    QPointer<LabelledTextViewWithCharacterLimit> editFacebookView_;
    std::shared_ptr<ui::BarButtonItem> doneButton_;
    std::shared_ptr<ui::Toolbar> toolbar_;
    std::vector<QPointer<ui::Label>> icons_;
    // Top to bottom: the photo, then each item a row, a line (inset 10 pt) or a band (full width).
    struct Item {
        enum class Kind { Row, Line, Band, SocialRow, SocialLine };
        QPointer<ui::View> view;
        Kind kind;
        QPointer<ui::Label> icon;
    };
    std::vector<Item> items_;
};

}  // namespace tovrin

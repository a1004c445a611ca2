/*
 * Builds a date picker on a PickerView whose wheels depend on the mode. Date mode shows month, day
 * and year; Time mode shows hour, minute and AM/PM; DateAndTime shows a day within two years
 * either side of today plus the time wheels. A private Wheels object acts as both data source and
 * delegate. It maps the stored date to one row per wheel and the selected rows back to a date.
 * Picking a row calls userChanged, which rebuilds the date, keeps its seconds, clamps it to the
 * optional bounds, snaps the wheels to the result and sends ValueChanged. The setters store a
 * clamped date and move the wheels without sending events.
 */
#include "platform/ui/controls/DatePicker.h"

#include <QLocale>

#include "platform/foundation/Localization.h"
#include "platform/ui/controls/PickerView.h"

namespace tovrin::ui {
namespace {

enum class Column { Month, Day, Year, DayOfRange, Hour, Minute, Meridiem };

// About two years of days each side of today: the day wheel has 2 × 730 + 1 = 1461 rows, with
// today at row 730.
constexpr int DaysAround = 365 * 2;

// With no minimum the year wheel starts at 1900, and with no maximum it ends at 2100; only the
// year wheel reads these bounds.
QDate firstYearDate(const std::optional<tovrin::Date>& minimum) {
    return minimum ? minimum->toQDateTime().date() : QDate(1900, 1, 1);
}

QDate lastYearDate(const std::optional<tovrin::Date>& maximum) {
    return maximum ? maximum->toQDateTime().date() : QDate(2100, 12, 31);
}

}  // namespace

// Serves the picker's wheels for the mode and turns their rows into a date and back.
class DatePicker::Wheels : public PickerViewDataSource, public PickerViewDelegate {
public:
    explicit Wheels(DatePicker* owner) : owner_(owner) {}

    // This column order is the component index order used by every method below.
    std::vector<Column> columns() const {
        switch (owner_->mode_) {
            case Mode::Date:
                return {Column::Month, Column::Day, Column::Year};
            case Mode::Time:
                return {Column::Hour, Column::Minute, Column::Meridiem};
            case Mode::DateAndTime:
                return {Column::DayOfRange, Column::Hour, Column::Minute, Column::Meridiem};
        }
        return {};
    }

    // Read afresh on each call, so day-wheel rows are always counted from the current local date.
    QDate anchor() const { return QDate::currentDate(); }

    int numberOfComponents(PickerView&) override { return int(columns().size()); }

    int numberOfRowsInComponent(PickerView&, int component) override {
        switch (columns()[size_t(component)]) {
            case Column::Month:
                return 12;
            case Column::Day:
                // Always 31 rows, whatever the month; dateFor brings an overlong day back to the
                // month's last day.
                return 31;
            case Column::Year:
                // With no bounds this gives 2100 - 1900 + 1 = 201 rows.
                return lastYearDate(owner_->maximumDate_).year() -
                       firstYearDate(owner_->minimumDate_).year() + 1;
            case Column::DayOfRange:
                return 2 * DaysAround + 1;
            case Column::Hour:
                return 12;
            case Column::Minute:
                return 60;
            case Column::Meridiem:
                return 2;
        }
        return 0;
    }

    std::optional<QString> titleForRow(PickerView&, int row, int component) override {
        const QLocale locale;
        switch (columns()[size_t(component)]) {
            case Column::Month:
                return locale.standaloneMonthName(row + 1);
            case Column::Day:
                return QString::number(row + 1);
            case Column::Year:
                return QString::number(firstYearDate(owner_->minimumDate_).year() + row);
            case Column::DayOfRange: {
                const QDate day = anchor().addDays(row - DaysAround);
                // The centre row reads Today; the others use the locale's short weekday and month
                // names.
                return day == anchor() ? QStringLiteral("Today")
                                       : locale.toString(day, QStringLiteral("ddd MMM d"));
            }
            case Column::Hour:
                // Rows read 12, 1, …, 11, so row 0 stands for both midnight and noon, told apart
                // by the meridiem wheel.
                return QString::number(row == 0 ? 12 : row);
            case Column::Minute:
                // Zero-padded to two digits: row 5 reads 05.
                return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
            case Column::Meridiem:
                return row == 0 ? locale.amText() : locale.pmText();
        }
        return std::nullopt;
    }

    // What a screen reader calls each wheel.
    std::optional<QString> accessibilityLabelForComponent(PickerView&, int component) override {
        switch (columns()[size_t(component)]) {
            case Column::Month:
                return localizedString("Month");
            case Column::Day:
            case Column::DayOfRange:
                return localizedString("Day");
            case Column::Year:
                return localizedString("Year");
            case Column::Hour:
                return localizedString("Hour");
            case Column::Minute:
                return localizedString("Minute");
            case Column::Meridiem:
                return localizedString("AM/PM");
        }
        return std::nullopt;
    }

    std::optional<double> widthForComponent(PickerView& picker, int component) override {
        const double width = picker.bounds().width();
        switch (columns()[size_t(component)]) {
            case Column::Month:
            case Column::DayOfRange:
                // Month and day-of-range wheels take 40% of the picker's width; returning nothing
                // leaves the other widths to the picker.
                return width * 0.4;
            default:
                return std::nullopt;
        }
    }

    // A change on any wheel rebuilds the whole date through userChanged.
    void didSelectRow(PickerView&, int, int) override { owner_->userChanged(); }

    // The rows that show the date.
    std::vector<int> rowsFor(const QDateTime& moment) const {
        std::vector<int> rows;
        const QDate day = moment.date();
        const QTime time = moment.time();
        for (Column column : columns()) {
            switch (column) {
                case Column::Month:
                    rows.push_back(day.month() - 1);
                    break;
                case Column::Day:
                    rows.push_back(day.day() - 1);
                    break;
                case Column::Year:
                    // Row 0 is the year wheel's first year; with a minimum set, the clamped date
                    // keeps this row at 0 or above.
                    rows.push_back(day.year() - firstYearDate(owner_->minimumDate_).year());
                    break;
                case Column::DayOfRange:
                    rows.push_back(
                        int(std::clamp<qint64>(anchor().daysTo(day) + DaysAround, 0, 2 * DaysAround)));
                    break;
                case Column::Hour:
                    // 13:45 gives hour row 1, minute row 45 and meridiem row 1.
                    rows.push_back(time.hour() % 12);
                    break;
                case Column::Minute:
                    rows.push_back(time.minute());
                    break;
                case Column::Meridiem:
                    rows.push_back(time.hour() >= 12 ? 1 : 0);
                    break;
            }
        }
        return rows;
    }

    // The date the wheels show, starting from `current` for the parts they do not show.
    QDateTime dateFor(PickerView& picker, const QDateTime& current) const {
        // Parts with no wheel in the mode keep the current date's values: the day in Time mode,
        // the time in Date mode.
        int year = current.date().year(), month = current.date().month(), day = current.date().day();
        int hour = current.time().hour() % 12, minute = current.time().minute();
        bool afternoon = current.time().hour() >= 12;
        QDate chosenDay;
        const auto all = columns();
        for (size_t component = 0; component < all.size(); ++component) {
            const int row = picker.selectedRowInComponent(int(component));
            switch (all[component]) {
                case Column::Month:
                    month = row + 1;
                    break;
                case Column::Day:
                    day = row + 1;
                    break;
                case Column::Year:
                    year = firstYearDate(owner_->minimumDate_).year() + row;
                    break;
                case Column::DayOfRange:
                    chosenDay = anchor().addDays(row - DaysAround);
                    break;
                case Column::Hour:
                    hour = row;
                    break;
                case Column::Minute:
                    minute = row;
                    break;
                case Column::Meridiem:
                    afternoon = row == 1;
                    break;
            }
        }
        // The day wheel, when present, sets year, month and day together.
        if (chosenDay.isValid()) {
            year = chosenDay.year();
            month = chosenDay.month();
            day = chosenDay.day();
        }
        // A day past the end of the month (30 February) becomes the month's last day.
        day = std::min(day, QDate(year, month, 1).daysInMonth());
        // The hour row plus 12 for PM: row 0 with PM gives 12:00, with AM 00:00. Seconds are zero
        // here; userChanged adds them back.
        return QDateTime(QDate(year, month, day), QTime(hour + (afternoon ? 12 : 0), minute));
    }

private:
    DatePicker* owner_;
};

// Starts at the current moment and selects its rows without animation for the default mode.
DatePicker::DatePicker(QWidget* parent)
    : Control(parent),
      date_(tovrin::Date::now()),
      picker_(new PickerView(this)),
      wheels_(std::make_shared<Wheels>(this)) {
    picker_->setDataSource(wheels_);
    picker_->setDelegate(wheels_);
    setFrame(QRectF(0, 0, 320, 216));
    showDate(false);
}

DatePicker::~DatePicker() {
    // Detaches the wheels, which point back at this picker, before the child picker view is torn
    // down along with the widget.
    picker_->setDelegate({});
    picker_->setDataSource({});
}

void DatePicker::setMode(Mode mode) {
    // A new mode changes the number of wheels, so every component reloads before the rows are
    // selected again.
    mode_ = mode;
    picker_->reloadAllComponents();
    showDate(false);
}

void DatePicker::setDate(tovrin::Date date, bool animated) {
    // The date is clamped, but no ValueChanged is sent; only the user's changes send it.
    date_ = clamped(date);
    showDate(animated);
}

void DatePicker::setMinimumDate(std::optional<tovrin::Date> date) {
    minimumDate_ = date;
    // The year wheel's row count and offsets depend on the bounds, so it reloads and the current
    // date is clamped into the new range.
    picker_->reloadAllComponents();
    setDate(date_);
}

void DatePicker::setMaximumDate(std::optional<tovrin::Date> date) {
    maximumDate_ = date;
    picker_->reloadAllComponents();
    setDate(date_);
}

tovrin::Date DatePicker::clamped(tovrin::Date date) const {
    // The minimum is checked first, so if it lies after the maximum, any earlier date becomes the
    // minimum.
    if (minimumDate_ && date < *minimumDate_) return *minimumDate_;
    if (maximumDate_ && date > *maximumDate_) return *maximumDate_;
    return date;
}

void DatePicker::showDate(bool animated) {
    // One row per wheel, selected in component order.
    const auto rows = wheels_->rowsFor(date_.toQDateTime());
    for (size_t component = 0; component < rows.size(); ++component) {
        picker_->selectRow(rows[component], int(component), animated);
    }
}

void DatePicker::userChanged() {
    const QDateTime current = date_.toQDateTime();
    const QDateTime chosen = wheels_->dateFor(*picker_, current);
    // Seconds and their fractions are not on the wheels; they stay.
    const double seconds =
        date_.timeIntervalSince1970() - double(current.toSecsSinceEpoch()) + current.time().second();
    date_ = clamped(tovrin::Date(double(chosen.toSecsSinceEpoch()) + seconds));
    // Snaps the wheels to the clamped result, as when a day past the month's end or a date outside
    // the bounds was picked.
    showDate(true);
    sendActionsForControlEvents(ValueChanged);
}

QSizeF DatePicker::sizeThatFits(const QSizeF& size) const {
    return picker_->sizeThatFits(size);
}

void DatePicker::layoutSubviews() {
    picker_->setFrame(QRectF(QPointF(0, 0), bounds().size()));
    // Each layout reloads and reselects, so component widths, which follow the picker's width,
    // match the new bounds.
    picker_->reloadAllComponents();
    showDate(false);
}

}  // namespace tovrin::ui

#include "app/ReaderGrid.h"

#include "widgets/FocusColors.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <array>
#include <cmath>

namespace yoklama {
namespace {

constexpr std::array<int, 7> ColumnWidths = {30, 100, 40, 30, 90, 50, 130};
constexpr TColor CurrentRowColor = 15845784; // RGB 152, 201, 241
constexpr TColor OddRowColor = 16777215;     // white
constexpr TColor EvenRowColor = 15724527;    // RGB 239, 239, 239

// Fills the cell with the row's colour and draws its text 2 pixels in from the
// top left corner, unaligned and unclipped; nothing else marks selection or focus.
void paintCell(QPainter* p, const QRect& rect, const QColor& brush, const QString& text) {
    p->save();
    p->fillRect(rect, brush);
    p->setPen(Qt::black);
    p->setClipping(false);
    p->drawText(QRect(rect.left() + 2, rect.top() + 2, 10000, rect.height()),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
    p->restore();
}

class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(ReaderGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        paintCell(p, opt.rect, m_grid->rowColor(index.row() + 1), index.data().toString());
    }

private:
    ReaderGrid* m_grid;
};

// The header is grid row 0: an even row, so grey.
class HeaderRow : public QHeaderView {
public:
    explicit HeaderRow(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override {
        paintCell(p, rect, toQColor(EvenRowColor),
                  model()->headerData(logicalIndex, Qt::Horizontal).toString());
    }
};

} // namespace

const QStringList& ReaderGrid::headerTexts() {
    static const QStringList texts = {QStringLiteral(" S.No"),
                                      QStringLiteral("               IP"),
                                      QStringLiteral("   Port"),
                                      QStringLiteral(" Şifre"),
                                      QStringLiteral("         Model"),
                                      QStringLiteral("  Cihaz Id"),
                                      QStringLiteral("                 Durum")};
    return texts;
}

ReaderGrid::ReaderGrid(QWidget* parent) : QTableWidget(parent) {
    setObjectName(QStringLiteral("sgReaders"));
    setHorizontalHeader(new HeaderRow(this));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionsClickable(false);
    setItemDelegate(new CellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    // The whole current row is highlighted, so a change of row repaints the grid.
    connect(this, &QTableWidget::currentCellChanged, this, [this] { viewport()->update(); });
    // A column the operator widens or narrows moves the status column's edge.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column != StatusColumn)
            fitStatusColumn();
    });
    setUpRows(1);
}

bool ReaderGrid::viewportEvent(QEvent* event) {
    // The viewport narrows and widens with the window and with the vertical
    // scroll bar coming and going.
    if (event->type() == QEvent::Resize)
        fitStatusColumn();
    return QTableWidget::viewportEvent(event);
}

void ReaderGrid::fitStatusColumn() {
    int others = 0;
    for (int c = 0; c < StatusColumn; ++c)
        others += columnWidth(c);
    setColumnWidth(StatusColumn, std::max(m_statusMinimum, viewport()->width() - others));
}

std::array<int, 7> ReaderGrid::columnWidthsFor(const QFontMetrics& fm) {
    // The widths were made for an 8-point system font. With a larger font they
    // grow together, keeping their proportions, until every header and the
    // widest text a column shows fits whole (drawn 2 pixels in, 2 spare).
    const QStringList widest = {QStringLiteral(" 9999"),
                                QStringLiteral(" 255.255.255.255"),
                                QStringLiteral(" 65535"),
                                QString::fromLatin1(PasswordMask),
                                QStringLiteral(" Finger Keeper 01"),
                                QStringLiteral(" 9999"),
                                QStringLiteral(" Aktarılacak Kayıt YOK.")};
    double scale = 1.0;
    for (int c = 0; c < 7; ++c) {
        const int need =
            std::max(fm.horizontalAdvance(headerTexts()[c]), fm.horizontalAdvance(widest[c])) + 4;
        scale = std::max(scale, static_cast<double>(need) / ColumnWidths[static_cast<std::size_t>(c)]);
    }
    std::array<int, 7> out{};
    for (std::size_t c = 0; c < out.size(); ++c)
        out[c] = static_cast<int>(std::ceil(ColumnWidths[c] * scale));
    return out;
}

void ReaderGrid::setUpRows(int count) {
    setRowCount(count);
    setColumnCount(7);
    const auto widths = columnWidthsFor(fontMetrics());
    for (int c = 0; c < 7; ++c)
        setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    m_statusMinimum = widths[StatusColumn];
    fitStatusColumn();
    verticalHeader()->setDefaultSectionSize(std::max(20, fontMetrics().height() + 4));
    setHorizontalHeaderLabels(headerTexts());
    if (currentRow() < 0 && count > 0)
        setCurrentCell(0, 0);
}

void ReaderGrid::writeRow(int n, const TReader& r) {
    const QStringList texts = {QStringLiteral(" %1").arg(r.siraNo),
                               QStringLiteral(" %1").arg(r.IP),
                               QStringLiteral(" %1").arg(r.Port),
                               QString::fromLatin1(PasswordMask),
                               QStringLiteral(" %1").arg(QString::fromStdString(r.model)),
                               QStringLiteral(" %1").arg(r.cihazId)};
    for (int c = 0; c < texts.size(); ++c) {
        auto* item = this->item(n - 1, c);
        if (item == nullptr)
            setItem(n - 1, c, new QTableWidgetItem(texts[c]));
        else
            item->setText(texts[c]);
    }
}

QString ReaderGrid::cellText(int col, int row) const {
    if (row == 0)
        return col >= 0 && col < headerTexts().size() ? headerTexts()[col] : QString();
    const auto* it = item(row - 1, col);
    return it != nullptr ? it->text() : QString();
}

void ReaderGrid::setStatus(int row, const QString& text) {
    auto* it = item(row - 1, StatusColumn);
    if (it == nullptr)
        setItem(row - 1, StatusColumn, new QTableWidgetItem(text));
    else
        it->setText(text);
}

void ReaderGrid::setStatusDetail(int row, const QString& text) {
    auto* it = item(row - 1, StatusColumn);
    if (it == nullptr) {
        it = new QTableWidgetItem;
        setItem(row - 1, StatusColumn, it);
    }
    it->setToolTip(text);
}

QString ReaderGrid::statusDetail(int row) const {
    const auto* it = item(row - 1, StatusColumn);
    return it != nullptr ? it->toolTip() : QString();
}

std::vector<ReaderGrid::StatusCell> ReaderGrid::statusCells() const {
    std::vector<StatusCell> out;
    for (int row = 1; row <= rowCount(); ++row)
        out.push_back({status(row), statusDetail(row)});
    return out;
}

void ReaderGrid::placeStatuses(const std::vector<StatusCell>& cells, const std::vector<int>& from) {
    for (int row = 1; row <= rowCount(); ++row) {
        const auto n = static_cast<std::size_t>(row - 1);
        const int k = n < from.size() ? from[n] : -1;
        const StatusCell cell = k >= 0 && static_cast<std::size_t>(k) < cells.size()
                                    ? cells[static_cast<std::size_t>(k)]
                                    : StatusCell{};
        if (item(row - 1, StatusColumn) == nullptr && cell.text.isEmpty() && cell.detail.isEmpty())
            continue;
        setStatus(row, cell.text);
        setStatusDetail(row, cell.detail);
    }
}

int ReaderGrid::currentGridRow() const {
    return std::max(currentRow(), 0) + 1;
}

void ReaderGrid::setCurrentGridRow(int row) {
    setCurrentCell(row - 1, std::max(currentColumn(), 0));
}

QColor ReaderGrid::rowColor(int row) const {
    if (row == currentGridRow())
        return toQColor(CurrentRowColor);
    return toQColor(row % 2 == 1 ? OddRowColor : EvenRowColor);
}

} // namespace yoklama

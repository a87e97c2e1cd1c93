#pragma once

#include "settings/TReader.h"

#include <QFontMetrics>
#include <QTableWidget>
#include <array>
#include <vector>

namespace yoklama {

// The terminal grid sgReaders. Row numbers follow the terminal list's convention:
// row 0 is the header, row n shows terminal n - 1. Column 6 is the status column,
// written only by the commands; rebuilding the grid leaves it as it is. It takes
// the width the other columns leave (never less than its own), so that no empty
// band stays right of the last column.
class ReaderGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int StatusColumn = 6;
    static constexpr const char* PasswordMask = "********";

    explicit ReaderGrid(QWidget* parent = nullptr);

    // Row count := count + 1, column widths and header texts.
    void setUpRows(int count);
    // Columns 0 to 5 of row n from the terminal; column 6 untouched.
    void writeRow(int n, const TReader& r);

    QString cellText(int col, int row) const;
    void setStatus(int row, const QString& text);
    QString status(int row) const { return cellText(StatusColumn, row); }
    // Why the last command ended as it did: the status cell's tooltip.
    void setStatusDetail(int row, const QString& text);
    QString statusDetail(int row) const;

    // A status cell's text and tooltip: what the last command said of one terminal.
    struct StatusCell {
        QString text;
        QString detail;
    };
    // The status cells of rows 1 to the last, in order.
    std::vector<StatusCell> statusCells() const;
    // A status belongs to its terminal, not to a row: after the list changed, row
    // n takes cells[from[n - 1]], the status its terminal had before; a row whose
    // entry is negative or missing (a new or changed terminal) is left empty.
    void placeStatuses(const std::vector<StatusCell>& cells, const std::vector<int>& from);

    // The current row, always a data row (1 or more).
    int currentGridRow() const;
    void setCurrentGridRow(int row);

    // Brush colour of a row as the grid paints it.
    QColor rowColor(int row) const;

    static const QStringList& headerTexts();
    // The column widths for a font: the original proportions, grown so that
    // every header and every text a column shows fits whole.
    static std::array<int, 7> columnWidthsFor(const QFontMetrics& fm);

protected:
    bool viewportEvent(QEvent* event) override;

private:
    // Gives the status column what the viewport leaves beside the others.
    void fitStatusColumn();

    int m_statusMinimum = 0; // the status column's own width, for the font
};

} // namespace yoklama

#pragma once

#include "settings/TReader.h"

#include <QFontMetrics>
#include <QTableWidget>
#include <array>

namespace yoklama {

// The terminal grid sgReaders. Row numbers follow the terminal list's convention:
// row 0 is the header, row n shows terminal n - 1. Column 6 is the status column,
// written only by the commands; rebuilding the grid leaves it as it is.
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

    // The current row, always a data row (1 or more).
    int currentGridRow() const;
    void setCurrentGridRow(int row);

    // Brush colour of a row as the grid paints it.
    QColor rowColor(int row) const;

    static const QStringList& headerTexts();
    // The column widths for a font: the original proportions, grown so that
    // every header and every text a column shows fits whole.
    static std::array<int, 7> columnWidthsFor(const QFontMetrics& fm);
};

} // namespace yoklama

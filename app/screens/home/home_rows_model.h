#pragma once

#include "core/app_export.h"

#include "api/desk_document.h"
#include "screens/home/home_row.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace tavero::screens {

// The rows of the home screen's body for a virtualised list. A new set of rows is merged
// into the present one: rows that stay equal are kept, so their delegates survive, and
// only the rows that changed are reported (changed, inserted or removed).
class TAVERO_APP_EXPORT HomeRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home screen's state owns its rows.")

public:
    // The row's HomeRowKind, then one role for each of the texts a row can show (RowText),
    // in that order, named as in rowTextNames.
    enum Role { KindRole = Qt::UserRole + 1, FirstTextRole };
    Q_ENUM(Role)
    [[nodiscard]] static constexpr int textRole(RowText text) { return FirstTextRole + static_cast<int>(text); }

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The desk that the rows' entries point into; the model keeps it alive.
    using Document = DeskPtr;

    // Merges `rows` into the present rows with the fewest change reports.
    void update(std::vector<HomeRow> rows, Document document = nullptr);
    // Swaps every row at once (another tab): one reset instead of a long merge.
    void replace(std::vector<HomeRow> rows, Document document = nullptr);

    [[nodiscard]] const std::vector<HomeRow> &rows() const { return m_rows; }

private:
    [[nodiscard]] const RowTexts &shownAt(std::size_t at) const;

    std::vector<HomeRow> m_rows;
    Document m_document;
    // The texts of the entry row last asked for (see shownAt).
    struct Worded {
        const char *entry;
        RowTexts texts;
    };
    mutable std::optional<Worded> m_worded;
};

} // namespace tavero::screens

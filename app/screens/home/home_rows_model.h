#pragma once

#include "core/app_export.h"

#include "screens/home/home_row.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>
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
    enum Role {
        KindRole = Qt::UserRole + 1, // the row's HomeRowKind
        TitleRole,
        SubtitleRole,
        TextRole,
        AmountRole,
        BadgeRole,
        LabelRole,
        ValueRole,
        SecondLabelRole,
        SecondValueRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The document that the rows' entries point into; the model keeps it alive.
    using Document = std::shared_ptr<const Json>;

    // Merges `rows` into the present rows with the fewest change reports.
    void update(std::vector<HomeRow> rows, Document document = nullptr);
    // Swaps every row at once (another tab): one reset instead of a long merge.
    void replace(std::vector<HomeRow> rows, Document document = nullptr);

    [[nodiscard]] const std::vector<HomeRow> &rows() const { return m_rows; }

private:
    std::vector<HomeRow> m_rows;
    Document m_document;
};

} // namespace tavero::screens

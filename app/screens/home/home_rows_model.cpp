#include "screens/home/home_rows_model.h"

#include "core/free_aside.h"
#include "core/parallel_chunks.h"

#include <algorithm>
#include <utility>

namespace tavero::screens {
namespace {

// Beyond this many rows that change kind in place, one reset is cheaper than the
// remove-and-insert pairs that give each of them a new delegate.
constexpr std::size_t maxKindSwaps = 64;

// How a new row differs from the present one at its place.
enum RowChange : char { sameRow, changedRow, otherKind };

// How each row of [first, first + count) in `next` differs from the one in `present`, one
// flag per row. An entry row compares its entry's text, so the rows are read once, kinds and
// texts together, in chunks shared with pool threads.
std::vector<char> changedRows(const std::vector<HomeRow> &present, const std::vector<HomeRow> &next, std::size_t first,
                              std::size_t count) {
    constexpr std::size_t chunkRows = 4096;
    std::vector<char> flags(count);
    const HomeRow *before = present.data() + first;
    const HomeRow *after = next.data() + first;
    forEachChunk(count, chunkRows, [&](std::size_t from, std::size_t end) {
        for (std::size_t i = from; i < end; ++i)
            flags[i] = before[i].kind != after[i].kind ? otherKind : before[i] == after[i] ? sameRow : changedRow;
    });
    return flags;
}

} // namespace

int HomeRowsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant HomeRowsModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const HomeRow &row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == KindRole) return static_cast<int>(row.kind); // a HomeRowKind value in QML
    if (role == Qt::DisplayRole) role = textRole(RowText::Title);
    const int text = role - FirstTextRole;
    if (text < 0 || text >= static_cast<int>(rowTextNames.size())) return {};
    return shownAt(static_cast<std::size_t>(index.row())).text(static_cast<RowText>(text));
}

const RowTexts &HomeRowsModel::shownAt(std::size_t at) const {
    static const RowTexts none(RowKind::Heading);
    const HomeRow &row = m_rows[at];
    if (!row.hasEntry()) return row.texts ? *row.texts : none;
    // A delegate reads its row's roles one after another (the kind, then each text), so the
    // texts of the last entry row asked for are kept: worded once for all of its roles, and
    // kept for one row only, however many of 100,000 bills scroll past. They are known by
    // their entry, so reads while a merge moves rows find the right ones; they are dropped
    // whenever the rows are taken from another document, whose entries may reuse addresses.
    if (!m_worded || m_worded->entry != row.entryText) m_worded.emplace(Worded{row.entryText, row.shownTexts()});
    return m_worded->texts;
}

QHash<int, QByteArray> HomeRowsModel::roleNames() const {
    QHash<int, QByteArray> names{{KindRole, "kind"}};
    for (std::size_t text = 0; text < rowTextNames.size(); ++text)
        names.insert(textRole(static_cast<RowText>(text)), rowTextNames[text]);
    return names;
}

void HomeRowsModel::replace(std::vector<HomeRow> rows, Document document) {
    beginResetModel();
    m_rows = std::move(rows);
    m_document = std::move(document);
    m_worded.reset();
    endResetModel();
}

void HomeRowsModel::update(std::vector<HomeRow> rows, Document document) {
    // The kept rows still point into the document they were built from: hold it until
    // they have been swapped for the new ones below.
    const Document previous = std::exchange(m_document, std::move(document));
    m_worded.reset();
    const std::size_t oldSize = m_rows.size();
    const std::size_t newSize = rows.size();

    // The rows that stay equal at both ends are kept as they are. With as many rows as
    // before (a sync of the same bills), every pair is compared once, up front.
    std::vector<char> changed; // with as many rows as before: whether row i changed
    std::size_t prefix = 0;
    std::size_t suffix = 0;
    if (oldSize == newSize) {
        changed = changedRows(m_rows, rows, 0, newSize);
        while (prefix < newSize && changed[prefix] == sameRow)
            ++prefix;
        while (suffix < newSize - prefix && changed[newSize - 1 - suffix] == sameRow)
            ++suffix;
    } else {
        while (prefix < oldSize && prefix < newSize && m_rows[prefix] == rows[prefix])
            ++prefix;
        while (suffix < oldSize - prefix && suffix < newSize - prefix &&
               m_rows[oldSize - 1 - suffix] == rows[newSize - 1 - suffix])
            ++suffix;
    }
    // Rows in the middle are replaced or changed in place, never moved, so row i of the
    // present rows still faces row i of the new ones.
    const auto differs = [&](std::size_t i) {
        return changed.empty() ? !(m_rows[i] == rows[i]) : changed[i] != sameRow;
    };

    const std::size_t oldMiddle = oldSize - prefix - suffix;
    const std::size_t newMiddle = newSize - prefix - suffix;
    const std::size_t overlap = std::min(oldMiddle, newMiddle);

    std::size_t kindSwaps = 0;
    if (!changed.empty())
        kindSwaps = static_cast<std::size_t>(std::count(changed.begin() + static_cast<std::ptrdiff_t>(prefix),
                                                        changed.begin() + static_cast<std::ptrdiff_t>(prefix + overlap),
                                                        otherKind));
    else
        for (std::size_t i = prefix; i < prefix + overlap; ++i)
            if (m_rows[i].kind != rows[i].kind) ++kindSwaps;
    if (kindSwaps > maxKindSwaps) {
        replace(std::move(rows), m_document);
        return;
    }

    // As many rows as before, none of another kind (a sync that changed amounts): the new
    // rows are taken whole and each run of changed rows reported, with no row copied.
    if (kindSwaps == 0 && oldMiddle == newMiddle) {
        std::vector<std::pair<std::size_t, std::size_t>> runs; // first row, count
        for (std::size_t i = prefix; i < prefix + overlap; ++i) {
            if (!differs(i)) continue;
            if (!runs.empty() && runs.back().first + runs.back().second == i)
                ++runs.back().second;
            else
                runs.emplace_back(i, 1);
        }
        // The rows replaced point into a document but own none of it; their texts are shared
        // safely across threads.
        freeAside(std::exchange(m_rows, std::move(rows)));
        for (const auto &[first, count] : runs)
            emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(first + count - 1)));
        return;
    }

    // In the middle, a row of the same kind is changed in place (its delegate stays and
    // takes the new values); a row of another kind needs a delegate of another type.
    std::size_t changedFrom = 0;
    std::size_t changedCount = 0;
    const auto flushChanged = [&] {
        if (changedCount == 0) return;
        emit dataChanged(index(static_cast<int>(changedFrom)), index(static_cast<int>(changedFrom + changedCount - 1)));
        changedCount = 0;
    };
    for (std::size_t i = prefix; i < prefix + overlap; ++i) {
        if (!differs(i)) {
            flushChanged();
            continue;
        }
        if (m_rows[i].kind == rows[i].kind) {
            m_rows[i] = rows[i];
            if (changedCount == 0) changedFrom = i;
            ++changedCount;
            continue;
        }
        flushChanged();
        const int at = static_cast<int>(i);
        beginRemoveRows({}, at, at);
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(i));
        endRemoveRows();
        beginInsertRows({}, at, at);
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(i), rows[i]);
        endInsertRows();
    }
    flushChanged();

    const std::size_t tail = prefix + overlap;
    if (oldMiddle > overlap) {
        beginRemoveRows({}, static_cast<int>(tail), static_cast<int>(prefix + oldMiddle - 1));
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(tail),
                     m_rows.begin() + static_cast<std::ptrdiff_t>(prefix + oldMiddle));
        endRemoveRows();
    } else if (newMiddle > overlap) {
        beginInsertRows({}, static_cast<int>(tail), static_cast<int>(prefix + newMiddle - 1));
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(tail),
                      rows.begin() + static_cast<std::ptrdiff_t>(tail),
                      rows.begin() + static_cast<std::ptrdiff_t>(prefix + newMiddle));
        endInsertRows();
    }
    // Every row now shows what the new one shows; take the new ones, which point into the
    // new document, without a report.
    m_rows = std::move(rows);
    m_worded.reset();
}

} // namespace tavero::screens

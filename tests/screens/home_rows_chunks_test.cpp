// The home rows merge compares long lists in chunks of 4,096 rows spread over threads. Over
// sizes around the chunk size and changes at the chunks' edges, a list that replays every
// report of the model on a copy of the old rows must end equal to the new rows.
#include "screens/home/home_rows_model.h"

#include "support/qt_printers.h"

#include <QAbstractItemModelTester>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

namespace tavero::screens {
namespace {

// What a view shows of one row: the value of every role, in role order.
using Shown = QStringList;

Shown shownAt(const QAbstractItemModel &model, int row) {
    QList<int> roles = model.roleNames().keys();
    std::sort(roles.begin(), roles.end());
    Shown texts;
    const QModelIndex at = model.index(row, 0);
    for (int role : roles)
        texts << model.data(at, role).toString();
    return texts;
}

std::vector<Shown> shownRows(const QAbstractItemModel &model) {
    std::vector<Shown> rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows.push_back(shownAt(model, row));
    return rows;
}

// The rows a view holds, kept only from the model's reports: each report is applied to the
// copy as a view applies it, reading the rows it names from the model at that moment.
class ReplayedRows : public QObject {
public:
    ReplayedRows(QAbstractItemModel &model, std::vector<Shown> rows) : m_model(model), rows(std::move(rows)) {
        connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            for (int row = first; row <= last; ++row)
                this->rows.insert(this->rows.begin() + row, shownAt(m_model, row));
        });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
            this->rows.erase(this->rows.begin() + first, this->rows.begin() + last + 1);
        });
        connect(&model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
            for (int row = from.row(); row <= to.row(); ++row)
                this->rows[static_cast<std::size_t>(row)] = shownAt(m_model, row);
        });
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { this->rows = shownRows(m_model); });
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex &, int first, int last, const QModelIndex &, int destination) {
                    std::vector<Shown> moved(this->rows.begin() + first, this->rows.begin() + last + 1);
                    this->rows.erase(this->rows.begin() + first, this->rows.begin() + last + 1);
                    const int at = destination > last ? destination - (last - first + 1) : destination;
                    this->rows.insert(this->rows.begin() + at, moved.begin(), moved.end());
                });
    }

private:
    QAbstractItemModel &m_model;

public:
    std::vector<Shown> rows;
};

// One bill of a desk document, as the rows point into it.
Json bill(int number, int amount) {
    return Json{{"table", "T" + std::to_string(number)}, {"totalLabel", "₹" + std::to_string(amount)}};
}

// The rows of a desk: a bill row for each order and a ticket row for each kitchen entry, in
// the order `kinds` gives ('o' or 'k'); entries point into `desk`.
std::vector<HomeRow> deskRows(const DeskDocument &desk, const std::string &kinds) {
    std::vector<HomeRow> rows;
    std::size_t order = 0;
    std::size_t ticket = 0;
    for (char kind : kinds)
        rows.emplace_back(kind == 'o' ? HomeRow::Kind::Order : HomeRow::Kind::Ticket,
                          kind == 'o' ? desk.text(DeskDocument::List::Orders, order++)
                                      : desk.text(DeskDocument::List::Kitchen, ticket++));
    return rows;
}

// A desk as a list of rows to build: each a kind and its entry.
struct DeskRow {
    char kind;
    Json entry;
};

DeskPtr documentOf(const std::vector<DeskRow> &desk, std::string &kinds) {
    Json document{{"orders", Json::array()}, {"kitchen", Json::array()}};
    kinds.clear();
    for (const DeskRow &row : desk) {
        document[row.kind == 'o' ? "orders" : "kitchen"].push_back(row.entry);
        kinds.push_back(row.kind);
    }
    return std::make_shared<const DeskDocument>(std::move(document));
}

// How the new desk differs from the old one.
enum class Edit {
    None,           // the same bills in a new document
    ChangeAtEdges,  // amounts change on both sides of each chunk edge, and at both ends
    KindAtEdges,    // a bill becomes a ticket at each chunk edge (a few: changed in place)
    ManyKinds,      // every 50th row changes kind (more than a merge changes in place)
    InsertAtEdges,  // a bill appears at each chunk edge
    RemoveAtEdges,  // the bill at each chunk edge is closed
    InsertAndChange // a bill appears at the front, and amounts change at the chunk edges
};

struct ChunkCase {
    int rows;
    Edit edit;
};

// Rows next to the chunk edges (and the ends) of a list of `size` rows.
std::vector<int> edgeRows(int size) {
    std::vector<int> at{0, size - 1};
    for (int edge = 4096; edge < size + 4096; edge += 4096)
        for (int row : {edge - 1, edge, edge + 1})
            at.push_back(row);
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    at.erase(std::remove_if(at.begin(), at.end(), [size](int row) { return row < 0 || row >= size; }), at.end());
    return at;
}

std::vector<DeskRow> edited(std::vector<DeskRow> desk, Edit edit) {
    const int size = static_cast<int>(desk.size());
    const std::vector<int> edges = edgeRows(size);
    int fresh = 1'000'000;
    switch (edit) {
    case Edit::None:
        break;
    case Edit::ChangeAtEdges:
        for (int row : edges)
            desk[static_cast<std::size_t>(row)].entry["totalLabel"] = "changed";
        break;
    case Edit::KindAtEdges:
        for (int row : edges)
            desk[static_cast<std::size_t>(row)].kind = 'k';
        break;
    case Edit::ManyKinds:
        for (int row = 0; row < size; row += 50)
            desk[static_cast<std::size_t>(row)].kind = 'k';
        break;
    case Edit::InsertAtEdges:
        for (auto row = edges.rbegin(); row != edges.rend(); ++row)
            desk.insert(desk.begin() + *row, DeskRow{'o', bill(++fresh, 1)});
        if (desk.empty()) desk.push_back(DeskRow{'o', bill(++fresh, 1)});
        break;
    case Edit::RemoveAtEdges:
        for (auto row = edges.rbegin(); row != edges.rend(); ++row)
            desk.erase(desk.begin() + *row);
        break;
    case Edit::InsertAndChange:
        for (int row : edges)
            desk[static_cast<std::size_t>(row)].entry["totalLabel"] = "changed";
        desk.insert(desk.begin(), DeskRow{'o', bill(++fresh, 1)});
        break;
    }
    return desk;
}

const char *editName(Edit edit);

void PrintTo(const ChunkCase &c, std::ostream *out) { *out << c.rows << " rows, " << editName(c.edit); }

class HomeRowsChunksTest : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(HomeRowsChunksTest, ReplayingEveryReportOnTheOldRowsGivesTheNewRows) {
    const ChunkCase &c = GetParam();
    std::vector<DeskRow> before;
    for (int row = 0; row < c.rows; ++row)
        before.push_back(DeskRow{'o', bill(row, row)});
    const std::vector<DeskRow> after = edited(before, c.edit);

    std::string oldKinds;
    std::string newKinds;
    const auto oldDocument = documentOf(before, oldKinds);
    const auto newDocument = documentOf(after, newKinds);

    HomeRowsModel expected;
    expected.replace(deskRows(*newDocument, newKinds), newDocument);

    HomeRowsModel model;
    model.replace(deskRows(*oldDocument, oldKinds), oldDocument);
    ReplayedRows view(model, shownRows(model));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.update(deskRows(*newDocument, newKinds), newDocument);

    const std::vector<Shown> wanted = shownRows(expected);
    ASSERT_EQ(view.rows.size(), wanted.size());
    for (std::size_t row = 0; row < wanted.size(); ++row)
        ASSERT_EQ(view.rows[row], wanted[row]) << "row " << row;
    EXPECT_EQ(shownRows(model), wanted);
}

std::vector<ChunkCase> chunkCases() {
    std::vector<ChunkCase> cases;
    for (int rows : {0, 1, 4095, 4096, 4097, 8191, 8192, 8193, 12289})
        for (Edit edit : {Edit::None, Edit::ChangeAtEdges, Edit::KindAtEdges, Edit::ManyKinds, Edit::InsertAtEdges,
                          Edit::RemoveAtEdges, Edit::InsertAndChange})
            cases.push_back({rows, edit});
    return cases;
}

const char *editName(Edit edit) {
    switch (edit) {
    case Edit::None:
        return "Unchanged";
    case Edit::ChangeAtEdges:
        return "ChangesAtEdges";
    case Edit::KindAtEdges:
        return "KindsAtEdges";
    case Edit::ManyKinds:
        return "ManyKinds";
    case Edit::InsertAtEdges:
        return "InsertsAtEdges";
    case Edit::RemoveAtEdges:
        return "RemovalsAtEdges";
    case Edit::InsertAndChange:
        return "InsertAndChanges";
    }
    return "";
}

INSTANTIATE_TEST_SUITE_P(SizesAroundTheChunk, HomeRowsChunksTest, ::testing::ValuesIn(chunkCases()),
                         [](const auto &info) {
                             return std::to_string(info.param.rows) + "Rows" + editName(info.param.edit);
                         });

} // namespace
} // namespace tavero::screens

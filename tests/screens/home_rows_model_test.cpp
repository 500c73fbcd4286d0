// The home body's list model reports only what changed, so unchanged rows keep their delegates.
#include "screens/home/home_rows_model.h"

#include "screens/home/home_tabs.h"
#include "support/qt_printers.h"

#include <QAbstractItemModelTester>
#include <QStringList>

#include <gtest/gtest.h>

namespace tavero::screens {
namespace {

using screens::HomeRow;

// Rows written as "o:T1=₹100" (order), "h:Open bills (2)" (heading), "b:Offline" (banner).
std::vector<HomeRow> rows(const QStringList &written) {
    // Turns the shorthand into real model rows, so before, after and expected lists are written
    // alike. Rows keep the order of the lines, and an empty list gives no rows.
    std::vector<HomeRow> out;
    for (const QString &line : written) {
        // Drops the kind letter and its colon: "o:T2=₹250" leaves "T2=₹250".
        const QString body = line.mid(2);
        // A line needs at least its kind letter, since at(0) may not be called on an empty string.
        // A letter without a case adds no row.
        switch (line.at(0).toLatin1()) { // a row of these texts
        case 'o':
            // The title is what stands before the first "=", and the amount is everything after
            // it: "T2=₹250" gives "T2" and "₹250".
            out.emplace_back(RowTexts(HomeRow::Kind::Order)
                                 .set(RowText::Title, body.section(QLatin1Char('='), 0, 0))
                                 .set(RowText::Amount, body.section(QLatin1Char('='), 1)));
            break;
        case 'h':
            out.emplace_back(RowTexts(HomeRow::Kind::Heading).set(RowText::Title, body));
            break;
        case 'b':
            out.emplace_back(RowTexts(HomeRow::Kind::Banner).set(RowText::Text, body));
            break;
        case 'i':
            out.emplace_back(RowTexts(HomeRow::Kind::InfoCard).set(RowText::Title, body));
            break;
        }
    }
    return out;
}

// Every report of the model, as "insert 0-0", "remove 2-3", "change 1-1", "reset".
class ReportLog : public QObject {
public:
    // The log hears only what the model reports after this point. Built after replace(), it leaves
    // that call's reset out; built before, it records it.
    explicit ReportLog(QAbstractItemModel &model) {
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { add("insert", first, last); });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) { add("remove", first, last); });
        // dataChanged also carries a list of roles, which the log leaves out, so a case can't tell
        // which field of a row changed.
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &from, const QModelIndex &to) { add("change", from.row(), to.row()); });
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { reports << QStringLiteral("reset"); });
    }
    // One list for all four signals, so their order relative to each other can be checked too.
    QStringList reports;

private:
    void add(const char *what, int first, int last) {
        reports << QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(first).arg(last);
    }
};

// The reports must match in order as well as in content. Row numbers in a report are those at the
// moment it was made, so a later number already counts the rows inserted or removed before it.
struct MergeCase {
    const char *name;
    QStringList before;
    QStringList after;
    QStringList reports;
};

class HomeRowsMergeTest : public ::testing::TestWithParam<MergeCase> {};

// Puts the first list in by replace(), moves to the second by update(), and checks both what was
// reported on the way and where the model ended.
TEST_P(HomeRowsMergeTest, ReportsOnlyTheChange) {
    const MergeCase &c = GetParam();
    HomeRowsModel model;
    // Checks the item model contract at every signal, such as row counts that fit the announced
    // inserts and removals. In Fatal mode the first breach ends the process.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.replace(rows(c.before));
    // Built only after replace(), so the expected lists need no leading "reset".
    ReportLog log(model);
    model.update(rows(c.after));
    EXPECT_EQ(log.reports, c.reports);
    // Right reports alone would not prove that the stored rows are right, so the end state is
    // compared as well.
    EXPECT_EQ(model.rows(), rows(c.after));
}

// The heading is row 0 and the bills are rows 1 to 3, which are the numbers the expected reports
// use.
const QStringList threeBills{"h:Open bills (3)", "o:T1=₹100", "o:T2=₹200", "o:T3=₹300"};

// Neighbouring changes join into one report ("change 1-3"), while changes with an untouched row
// between them stay apart ("change 1-1", "change 3-3"). Closing T1 and T2 must remove rows 1-2 and
// keep T3's row, not rewrite T1 into T3; the heading changes because its count does. A heading and
// an info card are different kinds, so one replaces the other by remove and insert: in
// LastBillClosed the heading leaves row 0, the card enters there, and then the bill at row 1 goes.
INSTANTIATE_TEST_SUITE_P(
    Rows, HomeRowsMergeTest,
    ::testing::Values(MergeCase{"Unchanged", threeBills, threeBills, {}},
                      MergeCase{"BannerAppears", threeBills, QStringList{"b:Offline"} + threeBills, {"insert 0-0"}},
                      MergeCase{"BannerGoes", QStringList{"b:Offline"} + threeBills, threeBills, {"remove 0-0"}},
                      MergeCase{"BannerTextChanges",
                                QStringList{"b:Offline"} + threeBills,
                                QStringList{"b:Refused"} + threeBills,
                                {"change 0-0"}},
                      MergeCase{"OneAmountChanges",
                                threeBills,
                                {"h:Open bills (3)", "o:T1=₹100", "o:T2=₹250", "o:T3=₹300"},
                                {"change 2-2"}},
                      MergeCase{"AmountsApartChange",
                                threeBills,
                                {"h:Open bills (3)", "o:T1=₹150", "o:T2=₹200", "o:T3=₹350"},
                                {"change 1-1", "change 3-3"}},
                      MergeCase{"EveryAmountChanges",
                                threeBills,
                                {"h:Open bills (3)", "o:T1=₹150", "o:T2=₹250", "o:T3=₹350"},
                                {"change 1-3"}},
                      MergeCase{"BillAppended",
                                threeBills,
                                {"h:Open bills (4)", "o:T1=₹100", "o:T2=₹200", "o:T3=₹300", "o:T4=₹400"},
                                {"change 0-0", "insert 4-4"}},
                      MergeCase{
                          "BillsClosed", threeBills, {"h:Open bills (1)", "o:T3=₹300"}, {"change 0-0", "remove 1-2"}},
                      MergeCase{"LastBillClosed",
                                {"h:Open bills (1)", "o:T3=₹300"},
                                {"i:Orders"},
                                {"remove 0-0", "insert 0-0", "remove 1-1"}},
                      MergeCase{"FirstBillOpens",
                                {"i:Orders"},
                                {"h:Open bills (1)", "o:T3=₹300"},
                                {"remove 0-0", "insert 0-0", "insert 1-1"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A view that reads the rows it is told about must see the new texts already.
TEST(HomeRowsModelTest, AChangeReportShowsTheNewTexts) {
    HomeRowsModel model;
    model.replace(rows(threeBills));
    QStringList seen;
    // The slot runs inside update(), so it reads what the model holds at the moment of the report.
    // A model that reported before storing would yield the old "₹100" here.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex &from, const QModelIndex &to) {
        for (int row = from.row(); row <= to.row(); ++row)
            seen << model.index(row).data(HomeRowsModel::textRole(RowText::Amount)).toString();
    });
    model.update(rows({"h:Open bills (3)", "o:T1=₹150", "o:T2=₹200", "o:T3=₹350"}));
    // Rows 1 and 3 are reported one after the other; T2 in row 2 is unchanged and so is never
    // read.
    EXPECT_EQ(seen, (QStringList{"₹150", "₹350"}));
}

TEST(HomeRowsModelTest, ReplaceResetsOnceAndRolesNameEveryField) {
    HomeRowsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Built before replace() this time, because the reset is what the test wants to see.
    ReportLog log(model);
    // One row carries both cards: the first fills label and value, the second secondLabel and
    // secondValue.
    model.replace({screens::statPair(screens::statCard(QStringLiteral("Sales"), QStringLiteral("₹0")),
                                     screens::statCard(QStringLiteral("Bills"), QStringLiteral("0")))});
    EXPECT_EQ(log.reports, QStringList{QStringLiteral("reset")});
    const QModelIndex first = model.index(0);
    const QHash<int, QByteArray> roles = model.roleNames();
    // Finds the role number by its name. A name the model lacks makes key() return 0, which is
    // Qt::DisplayRole and not an error, so the value checks below have to catch it.
    const auto read = [&](const char *role) { return model.data(first, roles.key(role)).toString(); };
    EXPECT_EQ(read("kind"), QString::number(static_cast<int>(screens::HomeRow::Kind::StatPair)));
    EXPECT_EQ(read("label"), QStringLiteral("Sales"));
    EXPECT_EQ(read("value"), QStringLiteral("₹0"));
    EXPECT_EQ(read("secondLabel"), QStringLiteral("Bills"));
    EXPECT_EQ(read("secondValue"), QStringLiteral("0"));
}

TEST(HomeRowsModelTest, BillsAreReadFromTheNewestDocument) {
    // Each call parses a document of its own. Only T2's total varies, so two calls with the same
    // total give equal desks at different addresses.
    const auto desk = [](const char *total) {
        return std::make_shared<const DeskDocument>(
            Json::parse(std::string(R"({"orders":[{"table":"T1","totalLabel":"₹100"},{"table":"T2","totalLabel":")") +
                        total + R"("}]})"));
    };
    // The rows point into the document they were built from, so it has to outlive them. Row 0 is
    // the heading, row 1 is T1 and row 2 is T2.
    const auto rowsOf = [](const DeskDocument &document) {
        return screens::bodyRows(screens::Tab::Orders, screens::DeskState{document, nullptr, true, std::nullopt, {}},
                                 {});
    };
    HomeRowsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto first = desk("₹200");
    // The document goes in beside its rows so that the model can keep it alive for as long as they
    // point into it.
    model.replace(rowsOf(*first), first);
    ReportLog log(model);

    // An equal desk in a new document: nothing is reported, and the rows let go of the old one.
    auto second = desk("₹200");
    model.update(rowsOf(*second), second);
    EXPECT_TRUE(log.reports.isEmpty());
    // Row 1 is the first order below the heading, hence entry 0 of the list. The check is that it
    // leads into the second document although both read the same.
    EXPECT_EQ(model.rows()[1].entryText, second->text(DeskDocument::List::Orders, 0).data());
    // A weak pointer does not keep the document alive. Once the test drops its own pointer, the
    // document is gone only if the model holds none either.
    std::weak_ptr<const DeskDocument> released = first;
    first.reset();
    EXPECT_TRUE(released.expired());
    // Reads a bill after the first document has been destroyed, which works only if the row was
    // moved to the second.
    EXPECT_EQ(model.data(model.index(2), HomeRowsModel::textRole(RowText::Amount)).toString(), QStringLiteral("₹200"));

    auto third = desk("₹250");
    model.update(rowsOf(*third), third);
    // The count in the heading and T1 are the same as before, so T2's row is the only one
    // reported.
    EXPECT_EQ(log.reports, QStringList{QStringLiteral("change 2-2")});
    EXPECT_EQ(model.data(model.index(2), HomeRowsModel::textRole(RowText::Amount)).toString(), QStringLiteral("₹250"));
    // T1 was not reported as changed, yet it must still be readable from the newest document.
    EXPECT_EQ(model.data(model.index(1), HomeRowsModel::textRole(RowText::Title)).toString(), QStringLiteral("T1"));
}

} // namespace
} // namespace tavero::screens

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavero::devservice {

struct ItemLine {
    int qty = 1;
    std::string name;
    std::int64_t price = 0; // rupees, per piece
};

struct OpenBill {
    int number = 0;
    std::string table;   // "T4", "Takeaway #57"
    std::string channel; // "dine-in", "takeaway", "delivery"
    std::string status;  // "open" → "served" → "billing", then the bill closes
    std::int64_t total = 0;
};

struct KitchenTicket {
    int kot = 0;
    int bill = 0;
    std::string table;
    std::string status; // "new" → "preparing" → "ready", then it is served and leaves the kitchen
    std::vector<ItemLine> lines;
};

struct DaySnapshot {
    std::int64_t salesToday = 0; // rupees of the bills closed today
    int billsToday = 0;
    std::vector<OpenBill> bills;
    std::vector<KitchenTicket> tickets;
};

// The moving day of the seeded demo venue, an Indian restaurant. Every step moves each
// kitchen ticket one stage on, moves each bill one stage towards payment (a paid bill adds to
// the sales and the bill count), and opens a new bill while tables are free, so every step
// changes what the desk shows. Steps are pseudo-random from a fixed seed, so two days built
// the same way take the same course.
class DemoDay {
public:
    static constexpr int kTables = 12;
    static constexpr size_t kMaxOpenBills = 7;

    DemoDay();

    void advance();
    [[nodiscard]] const DaySnapshot &snapshot() const { return m_day; }

private:
    std::uint32_t random(std::uint32_t below);
    void advanceTickets();
    void advanceBills();
    void openBill();
    void addFollowUpOrder();
    std::vector<ItemLine> pickItems(int count);
    void sendToKitchen(OpenBill &bill, std::vector<ItemLine> lines);

    DaySnapshot m_day;
    std::uint32_t m_state = 0x5AFF12u;
    int m_steps = 0;
    int m_nextBill = 41;
    int m_nextKot = 112;
};

} // namespace tavero::devservice

/*
 * Checks how readSysfsLinkFacts turns an interface's folder into a device type and a wireless
 * flag. Each test builds a small tree under its own temporary root, then reads it back by
 * interface name. The type is expected from the DEVTYPE line of uevent, and the flag from a
 * phy80211 or wireless entry beside it.
 */
#include "network_link_sysfs.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace tavero::linuxhost {
namespace {

// A /sys/class/net look-alike in a temporary directory, laid out as the kernel lays it out.
class SysfsFactsTest : public ::testing::Test {
protected:
    // An invalid QTemporaryDir has an empty path, and the folders would then be made relative to
    // the working directory.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    std::filesystem::path root() const { return m_dir.path().toStdString(); }

    void addInterface(const std::string &name, const std::string &uevent) {
        std::filesystem::create_directories(root() / name);
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the reader opens it.
        std::ofstream(root() / name / "uevent") << uevent;
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(SysfsFactsTest, ReadsTheDeviceTypeFromUevent) {
    addInterface("wwan0", "INTERFACE=wwan0\nIFINDEX=5\nDEVTYPE=wwan\n");
    const SysfsLinkFacts facts = readSysfsLinkFacts(root(), "wwan0");
    EXPECT_EQ(facts.deviceType, "wwan");
    EXPECT_FALSE(facts.wireless);
}

TEST_F(SysfsFactsTest, PlainNicHasNoDeviceType) {
    addInterface("enp3s0", "INTERFACE=enp3s0\nIFINDEX=2\n");
    const SysfsLinkFacts facts = readSysfsLinkFacts(root(), "enp3s0");
    EXPECT_EQ(facts.deviceType, "");
    EXPECT_FALSE(facts.wireless);
}

TEST_F(SysfsFactsTest, Phy80211LinkMarksWireless) {
    addInterface("wlp2s0", "INTERFACE=wlp2s0\nIFINDEX=3\n");
    std::filesystem::create_directories(root() / "phy0");
    // The entry is a symlink to a directory, and this uevent has no DEVTYPE, so the link alone has
    // to set the flag.
    std::filesystem::create_directory_symlink(root() / "phy0", root() / "wlp2s0" / "phy80211");
    EXPECT_TRUE(readSysfsLinkFacts(root(), "wlp2s0").wireless);
}

TEST_F(SysfsFactsTest, WirelessExtensionsDirectoryMarksWireless) {
    addInterface("wlan0", "INTERFACE=wlan0\nIFINDEX=4\nDEVTYPE=wlan\n");
    std::filesystem::create_directories(root() / "wlan0" / "wireless");
    const SysfsLinkFacts facts = readSysfsLinkFacts(root(), "wlan0");
    EXPECT_TRUE(facts.wireless);
    EXPECT_EQ(facts.deviceType, "wlan");
}

TEST_F(SysfsFactsTest, GoneOrMalformedNamesYieldNothing) {
    addInterface("eth0", "DEVTYPE=wlan\n");
    // One name has no folder, one is empty and the rest contain dot parts. For each the call must
    // return empty facts and not throw, as an exception would fail the test.
    for (const std::string name : {"eth1", "", "..", "../eth0", "eth0/../eth0"}) {
        const SysfsLinkFacts facts = readSysfsLinkFacts(root() / "sub", name);
        EXPECT_EQ(facts.deviceType, "") << name;
        EXPECT_FALSE(facts.wireless) << name;
    }
}

} // namespace
} // namespace tavero::linuxhost

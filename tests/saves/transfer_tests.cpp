/*
 * Checks how a slot copied in from RPCS3 or a zip becomes a port slot. The PARAM.PFD list comes
 * from the source's stars, then the source's list, then the previous list, and PARAM.SFO is
 * rewritten as text keeping the source time. Other checks cover the chosen zip path and the error
 * text of exports and imports that are refused before anything is written. Every case runs in its
 * own TempDir.
 */
#include "save_fixtures.hpp"
#include "saves/transfer_rpcs3.hpp"
#include "saves/transfer_zip.hpp"
#include "saves/tree.hpp"
#include "formats/zipfile.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace save_fixtures;

TEST(Transfer, InstalledSlotTakesItsProtectedListFromTheFirstSourceThatNamesOne) {
    using List = std::optional<std::vector<std::string>>;
    const Files game = {{"DATA", "d"}, {"SYS/x", "x"}, {"STATE", "s"}};
    // Stars set to 1 on existing files win, and a file that is gone is dropped even when starred.
    // All stars 0 means no list. With no stars, the previous list is kept minus vanished files,
    // and a new slot protects every file. A port-form list in the source is used after removing
    // gone names.
    const struct {
        const char* name;
        std::string sfo;     // the source's PARAM.SFO
        std::string pfd;     // the source's PARAM.PFD, when not empty
        List previous;       // the port slot's list before
        std::string written; // the port's PARAM.PFD afterwards, "-" for none
    } cases[] = {
        {"star entries win", binary_sfo({{"TITLE", "t"}}, {{"DATA", 1}, {"SYS/x", 0}, {"GONE", 1}}),
         kRpcs3Pfd, List{{"STATE"}}, "DATA\n"},
        {"all stars 0: no list, the previous one unused",
         binary_sfo({{"TITLE", "t"}}, {{"DATA", 0}}), kRpcs3Pfd, List{{"STATE"}}, "-"},
        {"no stars: the previous list, minus files that are gone", binary_sfo({{"TITLE", "t"}}),
         kRpcs3Pfd, List{{"STATE", "OLD", "DATA"}}, "STATE\nDATA\n"},
        {"no stars, new slot: every file", binary_sfo({{"TITLE", "t"}}), kRpcs3Pfd, std::nullopt,
         "DATA\nSTATE\nSYS/x\n"},
        {"a port list in the source", "TITLE=t\n", "STATE\nGONE\nDATA\n", List{{"SYS/x"}},
         "STATE\nDATA\n"},
        {"an empty previous list writes none", "TITLE=t\n", "", List{std::vector<std::string>{}},
         "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        write_files(temp / "source", game);
        write_text(temp / "source/PARAM.SFO", c.sfo);
        // An empty pfd means the source has no PARAM.PFD at all.
        if (!c.pfd.empty())
            write_text(temp / "source/PARAM.PFD", c.pfd);
        fs::create_directories(temp / "slot");
        ASSERT_TRUE(install_port_slot(temp / "source", temp / "slot", c.previous));
        const Files got = *snapshot(temp / "slot");
        // "-" stands for no PARAM.PFD written; the game files themselves are copied in every case.
        EXPECT_EQ(got.contains("PARAM.PFD") ? got.at("PARAM.PFD") : "-", c.written);
        EXPECT_EQ(got.at("DATA"), "d");
        EXPECT_EQ(got.at("SYS/x"), "x");
    }
}

TEST(Transfer, ImportedSfoIsThePortTextFormWithTheSourceTime) {
    TempDir temp;
    write_text(temp / "rpcs3/PARAM.SFO",
               binary_sfo({{"TITLE", "Vesperun"}, {"SUB_TITLE", "Act 1"}, {"DETAIL", "a\nb"}}));
    set_mtime(temp / "rpcs3/PARAM.SFO", 1600000000);
    fs::create_directories(temp / "slot");
    ASSERT_TRUE(install_port_slot(temp / "rpcs3", temp / "slot", std::nullopt));
    // The binary fields come out in port text form with ATTRIBUTE=0 and an empty LIST_PARAM
    // appended, and DETAIL's newline is kept raw.
    EXPECT_EQ(read_text(temp / "slot/PARAM.SFO"),
              "TITLE=Vesperun\nSUB_TITLE=Act 1\nDETAIL=a\nb\nATTRIBUTE=0\nLIST_PARAM=\n");
    EXPECT_EQ(mtime(temp / "slot/PARAM.SFO"), 1600000000u);
    EXPECT_FALSE(fs::exists(temp / "slot/PARAM.PFD")); // no other file to protect
}

TEST(Transfer, ZipDestinationAndRefusals) {
    // Surrounding whitespace is trimmed, a .ZIP ending is kept in any case, and any other name
    // gets .zip added, even after .tar.
    for (const auto& [typed, chosen] : std::vector<std::pair<std::string, std::string>>{
             {"  /tmp/backup.ZIP \n", "/tmp/backup.ZIP"},
             {"/tmp/backup.tar", "/tmp/backup.tar.zip"},
             {"/tmp/backup", "/tmp/backup.zip"},
         }) {
        EXPECT_EQ(*zip_destination(typed), chosen) << typed;
    }
    EXPECT_EQ(zip_destination(" \t").error(), "no file chosen");

    TempDir temp;
    const Locations at = locations_in(temp.path());
    const fs::path zip = temp / "out.zip";
    // No list and an empty list are refused alike.
    EXPECT_EQ(export_zip(at, std::nullopt, zip, 1).error(), "no save to export");
    EXPECT_EQ(export_zip(at, std::vector<std::string>{}, zip, 1).error(), "no save to export");
    EXPECT_EQ(export_zip(at, std::vector<std::string>{kSlotA}, zip, 1).error(),
              std::string(kSlotA) + ": no save there");
    EXPECT_EQ(export_zip(at, std::vector<std::string>{"x"}, zip, 1).error(),
              R"("x": not an Vesperun save folder)");
    // None of the refused exports creates the zip.
    EXPECT_FALSE(fs::exists(zip));

    EXPECT_EQ(import_from_rpcs3(at, "00000001", kSlotA, 1).error(),
              (at.rpcs3_savedata("00000001") / kSlotA).string() + ": no save there");
    EXPECT_EQ(import_from_rpcs3(at, "1", kSlotA, 1).error(), R"("1": not an RPCS3 user folder)");
    port_slot(at.port_savedata() / kSlotA, "t", {});
    EXPECT_EQ(export_to_rpcs3(at, kSlotA, "00000009", 1).error(), "RPCS3 user 00000009 not found");
    EXPECT_EQ(export_to_rpcs3(at, "NPQR47213-NONE", "00000001", 1).error(),
              (at.port_savedata() / "NPQR47213-NONE").string() + ": no save there");

    // The archive holds only a slot folder without PARAM.SFO and a loose text file, and import_zip
    // finds no save in it.
    ASSERT_TRUE(zipfile::write(
        zip, std::vector<zipfile::Entry>{{"NPQR47213-X/DATA", "d", 0}, {"readme.txt", "hi", 0}}));
    EXPECT_EQ(import_zip(at, zip, 1).error(), zip.string() + ": no Vesperun save in this file");
    // The refusal comes before staging or a safety backup, so the backups folder is never created.
    EXPECT_FALSE(fs::exists(at.backups)); // nothing staged, nothing backed up
}

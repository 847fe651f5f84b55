// info's report for keeping a file: on the sample files each anomaly is named exactly where the
// file's own bytes show it, the hashes agree with other programs' and golden.json's, and the
// game layout is named on writer-made unit files.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "flictool/tests/tool_runner.h"
#include "format/flic_format.h"
#include "testkit/fixture_files.h"
#include "testkit/flic_writer.h"
#include "testkit/shared_files.h"

using namespace flictest;
using namespace flictooltest;
using nlohmann::json;

namespace {

// Reads little-endian, so bytes 0x10 0x01 give 0x0110. A read that would pass the end gives 0,
// which lets the walk below probe offsets taken from the file without checking each one first.
uint32_t at16(const Bytes& b, size_t i) { return i + 2 <= b.size() ? uint32_t{b[i]} | uint32_t{b[i + 1]} << 8 : 0; }
uint32_t at32(const Bytes& b, size_t i) { return at16(b, i) | at16(b, i + 2) << 16; }

// The anomalies and their places, read straight from the bytes: the records are followed by
// their sizes from where the header puts frame 1, with no help from the tool's own walk.
std::map<std::string, json> anomaliesFromBytes(const Bytes& bytes)
{
    using namespace flicformat;
    std::map<std::string, json> found;
    // Indexing creates a null value for a new name and push_back turns it into an array, so places
    // are collected in the order they are found.
    const auto add = [&](const std::string& name, json place) { found[name].push_back(std::move(place)); };
    const bool flc = at16(bytes, MagicOffset) == flicformat::FlcMagic;
    const uint32_t frames = at16(bytes, FramesOffset);
    const bool ring = at16(bytes, FlagsOffset) == RingFrameFlags;
    // Only an FLC header can place frame 1; with a zero field, or in the other format, it follows
    // the 128-byte header.
    uint64_t frameOne = flc && at32(bytes, Oframe1Offset) != 0 ? at32(bytes, Oframe1Offset) : 128;
    if (flc && at32(bytes, Oframe1Offset) == 0) add("first_frame_offset_zero", {{"offset", Oframe1Offset}});
    // Finds prefix records lying between the header and frame 1. With frame 1 at 144, the one at
    // 128 is listed and the walk ends; with frame 1 at 128 the loop does not run and the next
    // check takes over.
    for (uint64_t at = 128; at + 16 <= frameOne && at16(bytes, at + 4) == flicformat::PrefixType; at += at32(bytes, at))
        add("prefix_records", {{"offset", at}});
    // Here the header's offset leads to a prefix record instead of a frame, so frame 1 comes after
    // it: a 16-byte prefix at 128 moves the start to 144.
    if (at16(bytes, frameOne + 4) == flicformat::PrefixType) {
        if (!found.count("prefix_records")) add("prefix_records", {{"offset", frameOne}});
        frameOne += at32(bytes, frameOne);
    }
    const std::pair<const char*, uint32_t> fields[] = {
        {"created", CreatedOffset}, {"creator", CreatorOffset}, {"updated", UpdatedOffset}, {"updater", UpdaterOffset}};
    for (const auto& [name, offset] : fields)
        if (at32(bytes, offset) != 0) add("creator_fields_set", {{"offset", offset}, {"field", name}});
    // Each run of nonzero bytes is listed once, at its first byte. A run also starts afresh at the
    // beginning of a span, so a nonzero header field just before it does not hide it.
    for (const auto& span : ReservedSpans)
        for (uint32_t i = span.begin; i < span.end; ++i)
            if (bytes[i] != 0 && (i == span.begin || bytes[i - 1] == 0)) add("reserved_bytes_set", {{"offset", i}});
    if (at32(bytes, 0) != bytes.size()) add("header_file_size_differs", {{"offset", 0}, {"file_size", bytes.size()}});

    uint64_t at = frameOne;
    uint32_t record = 0;
    // A ring frame is one record beyond the header's count: with 3 frames, records 0 to 2 get
    // frame numbers 1 to 3 and record 3 is marked as the ring frame.
    for (; record < frames + (ring ? 1 : 0); ++record) {
        // Without room for a 16-byte record header the walk cannot go on, and the early return
        // also skips the search for extra records.
        if (at + 16 > bytes.size()) {
            found["record_not_whole"].push_back({{"offset", at}});
            return found;
        }
        json place = {{"offset", at}};
        if (record < frames)
            place["frame"] = record + 1;
        else
            place["ring_frame"] = true;
        if (at16(bytes, at + 6) == 0) add("frames_without_chunks", place);
        // The record claims exactly one byte more than the file holds: at offset 1000 with size
        // 201 it would end at 1201 in a file of 1200 bytes.
        if (at + at32(bytes, at) == bytes.size() + 1) add("last_pad_byte_missing", place);
        at += at32(bytes, at);
    }
    uint64_t extra = 0;
    const uint64_t firstExtra = at;
    // Records after the counted ones are accepted while they have the frame type. Requiring at
    // least the 16 bytes of a record header means that every step moves forward.
    for (; at + 16 <= bytes.size() && at16(bytes, at + 4) == flicformat::FrameType && at32(bytes, at) >= 16; at += at32(bytes, at))
        ++extra;
    if (extra > 0) add("records_past_count", {{"offset", firstExtra}, {"records", extra}});
    return found;
}

// Runs `info --json` with the given arguments and parses its standard output. An unexpected exit
// status is recorded with the tool's error text, and output that is not JSON throws.
json infoJson(const std::vector<std::string>& arguments, int status = 0)
{
    std::vector<std::string> command = {"info", "--json"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ToolRun run = runTool(command);
    EXPECT_EQ(run.exitStatus, status) << run.err;
    return json::parse(run.out);
}

TEST(InfoReport, RealFilesNameEachAnomalyWhereTheirBytesShowIt)
{
    FLIC_REQUIRE_SHARED_FILES();
    std::ifstream goldenFile(sharedFlicDir() / "golden.json");
    const json golden = json::parse(goldenFile)["files"];
    for (const auto& path : filesIn(sharedFlicDir() / "real")) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        const json report = infoJson({"--checksums", path.string()});
        EXPECT_EQ(report["report_version"], 2);

        // Keyed by name, so the order of the anomalies in the report does not matter, while the
        // order of places within one does.
        std::map<std::string, json> reported;
        for (const json& anomaly : report["anomalies"]) {
            json places = anomaly["places"];
            // The reason is words for people; the place is what is compared.
            for (json& place : places) place.erase("reason");
            reported[anomaly["name"]] = places;
        }
        // Comparing whole maps catches both an anomaly the tool missed and one it reported without
        // cause.
        EXPECT_EQ(reported, anomaliesFromBytes(readFile(path)));

        std::set<uint32_t> kinds;
        for (const json& kind : report["chunk_kinds"]) kinds.insert(kind["type"].get<uint32_t>());
        // golden.json lists them where its maker read them.
        if (!golden[name]["chunk_types"].empty()) {
            EXPECT_EQ(kinds, golden[name]["chunk_types"].get<std::set<uint32_t>>());
        }
        EXPECT_EQ(report["frame_md5"], golden[name]["rgb24_md5"]);

        const ToolRun sum = runProgram("sha256sum", {path.string()});
        ASSERT_EQ(sum.exitStatus, 0) << sum.err;
        // sha256sum prints the 64 hex digits first and the file name after them.
        EXPECT_EQ(report["sha256"], sum.out.substr(0, 64));
        EXPECT_TRUE(report["directions"].is_null());
    }
}

// A writer-made file with the anomalies the sample files lack: an unknown chunk kind, reserved
// bytes, a prefix record that frame 1 follows where the header puts it.
TEST(InfoReport, WriterMadeAnomaliesAndTheirPlaces)
{
    ScratchDirectory scratch;
    FlicFile file = animationFile(countingAnimation(3, 5, false));
    file.prefix = emptyPrefixRecord();
    file.frames[1].chunks.push_back(chunk(3, Bytes(4, 1)));
    // Each pair is an offset and a 16-bit little-endian word. 0x0100 at 44 sets byte 45, and
    // 0x0001 at 46 sets byte 46, so the run crosses two words and starts at an odd offset; 7 at
    // 120 sets a byte on its own.
    file.headerWords = {{44, 0x0100}, {46, 0x0001}, {120, 7}};
    const Bytes bytes = file.build();
    writeBytes(scratch / "odd.fli", bytes);
    const json report = infoJson({(scratch / "odd.fli").string()});
    std::map<std::string, json> reported;
    for (const json& anomaly : report["anomalies"]) reported[anomaly["name"]] = anomaly["places"];
    EXPECT_EQ(reported["prefix_records"], json::parse(R"([{"offset":128}])"));
    EXPECT_EQ(reported["unknown_chunk_kinds"], json::parse(R"([{"type":3,"count":1}])"));
    // Bytes 45 and 46 are one run; 120 another.
    EXPECT_EQ(reported["reserved_bytes_set"], json::parse(R"([{"offset":45},{"offset":120}])"));
    EXPECT_EQ(report["reserved_bytes"], json::parse(R"([{"offset":45,"bytes":"0101"},{"offset":120,"bytes":"07"}])"));
    // Type 61696 is 0xF100, and size 16 is a record header with nothing after it.
    EXPECT_EQ(report["prefix_records"], json::parse(R"([{"offset":128,"size":16,"type":61696}])"));
    // No anomaly beyond the three above may be reported.
    EXPECT_EQ(reported.size(), 3u) << report["anomalies"].dump();
    // Frame hashes appear only on request, and this run did not pass --checksums.
    EXPECT_FALSE(report.contains("frame_md5"));
}

TEST(InfoReport, NamesTheGameLayoutOnlyWhereItHolds)
{
    ScratchDirectory scratch;
    writeBytes(scratch / "unit.flc", directionFile(unitAnimation(8, 3)).build());
    FlicFile plain = directionFile(unitAnimation(8, 3));
    // One record fewer breaks the layout while the header keeps its fields, so the same bytes must
    // now be reported as reserved bytes that are set.
    plain.frames.pop_back();
    writeBytes(scratch / "plain.flc", plain.build());

    const json unit = infoJson({(scratch / "unit.flc").string()});
    EXPECT_EQ(unit["directions"], json::parse(R"({"directions":8,"frames_each":3,"offset":[5,4],"canvas":[30,20],"cycle_ms":300})"));
    // 8 directions of 3 frames; the layout's extra records are not counted as frames.
    EXPECT_EQ(unit["frames"], 24);
    // The layout's fields are the header's own then, and its extra records are the layout's.
    EXPECT_TRUE(unit["anomalies"].empty()) << unit["anomalies"].dump();
    const ToolRun text = runTool({"info", (scratch / "unit.flc").string()});
    EXPECT_NE(text.out.find("directions:    8 of 3 frames, the picture at (5, 4) on 30 x 20, a cycle of 300 ms"), std::string::npos)
        << text.out;

    const json other = infoJson({(scratch / "plain.flc").string()});
    EXPECT_TRUE(other["directions"].is_null());
    EXPECT_EQ(other["anomalies"][0]["name"], "reserved_bytes_set");
    EXPECT_EQ(runTool({"info", (scratch / "plain.flc").string()}).out.find("directions:"), std::string::npos);
}

}  // namespace

/*
 * Adds the container's facts to the JSON report and computes the checksums shown beside them.
 * addContainerReport walks the file afresh, writes the plain facts into the object and passes the
 * creator fields and reserved bytes it collected on to anomaliesOf, which lists what is unusual by
 * name and place. fileSha256 digests the file's bytes and rgbMd5 a decoded picture's colours, both
 * returned as lower-case hex.
 */
#include "flictool/commands/info_report.h"

#include <nettle/md5.h>
#include <nettle/sha2.h>

#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

#include "format/flic_format.h"
#include "hostlib/container_report.h"
#include "hostlib/file_stream.h"

namespace flictool {

namespace {

using flichost::FlicContainer;
using nlohmann::json;

std::string hex(const uint8_t* bytes, size_t count)
{
    std::string text;
    // Two digits and the terminating zero that snprintf writes.
    char pair[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// The header's fields that say who made the file and when.
constexpr std::pair<const char*, uint32_t> CreatorFields[] = {{"created", flicformat::CreatedOffset},
                                                              {"creator", flicformat::CreatorOffset},
                                                              {"updated", flicformat::UpdatedOffset},
                                                              {"updater", flicformat::UpdaterOffset}};

uint32_t headerWord(const FlicContainer& container, uint32_t offset)
{
    // Lowest byte first: 01 02 00 00 gives 1 + 2 * 256 = 513. Each byte is widened before the
    // shift, since a byte of 0x80 or more shifted by 24 does not fit a signed int. The offset must
    // leave four bytes inside the header.
    const auto& b = container.headerBytes;
    return uint32_t{b[offset]} | uint32_t{b[offset + 1]} << 8 | uint32_t{b[offset + 2]} << 16 | uint32_t{b[offset + 3]} << 24;
}

// The layout's fields are the header's own when the layout holds; otherwise they are reserved.
bool layoutField(const FlicContainer& container, uint32_t offset)
{
    return container.directions && offset >= flicformat::DirectionsOffset && offset < flicformat::DirectionFieldsEnd;
}

// Runs of bytes that are not 0 in the reserved stretches: where each begins and its bytes.
json reservedRuns(const FlicContainer& container)
{
    json runs = json::array();
    for (const auto& span : flicformat::ReservedSpans) {
        // Reserved bytes 00 00 05 07 00 03 from offset 100 give two runs, "0507" at 102 and "03"
        // at 105. A run also ends at the end of its span, even if another span follows directly.
        for (uint32_t at = span.begin; at < span.end;) {
            if (container.headerBytes[at] == 0 || layoutField(container, at)) {
                ++at;
                continue;
            }
            // The byte here has already passed the tests of the loop below, so a run has at least
            // one byte and the outer loop moves on.
            const uint32_t begin = at;
            while (at < span.end && container.headerBytes[at] != 0 && !layoutField(container, at)) ++at;
            runs.push_back({{"offset", begin}, {"bytes", hex(container.headerBytes.data() + begin, at - begin)}});
        }
    }
    return runs;
}

json creatorFields(const FlicContainer& container)
{
    json fields = json::object();
    // A field that is zero is left out, and anomaliesOf relies on that: it takes a key's presence
    // to mean that the field is set.
    for (const auto& [name, offset] : CreatorFields)
        if (const uint32_t value = headerWord(container, offset); value != 0) fields[name] = value;
    return fields;
}

// A listed record's place: the frame it is, or the ring frame.
json recordPlace(const FlicContainer& container, size_t index)
{
    json place = {{"offset", container.records[index].offset}};
    // Indexes count from 0 and frames from 1, so with 10 frames index 9 is frame 10 and index 10
    // is the ring frame.
    if (index < container.frames)
        place["frame"] = index + 1;
    else
        place["ring_frame"] = true;
    return place;
}

void addAnomaly(json& anomalies, const char* name, json places)
{
    // Nothing is added for an empty list, so callers can pass whatever they collected without
    // testing it.
    if (!places.empty()) anomalies.push_back({{"name", name}, {"places", std::move(places)}});
}

json anomaliesOf(const flichost::ContainerReport& report, uint64_t fileSize, const json& reserved, const json& creators)
{
    const FlicContainer& container = report.container;
    json anomalies = json::array();

    json prefixes = json::array();
    for (const auto& prefix : report.prefixRecords) prefixes.push_back({{"offset", prefix.offset}});
    addAnomaly(anomalies, "prefix_records", prefixes);

    json empty = json::array();
    json padMissing = json::array();
    for (size_t i = 0; i < container.records.size(); ++i) {
        // A record that is cut short is told of under record_not_whole, and its chunk count would
        // say little, so it is not listed as empty too.
        if (!container.records[i].whole) continue;
        if (container.records[i].chunks == 0) empty.push_back(recordPlace(container, i));
        if (container.records[i].padMissing) padMissing.push_back(recordPlace(container, i));
    }
    addAnomaly(anomalies, "frames_without_chunks", empty);
    addAnomaly(anomalies, "last_pad_byte_missing", padMissing);

    json fields = json::array();
    for (const auto& [name, offset] : CreatorFields)
        if (creators.contains(name)) fields.push_back({{"offset", offset}, {"field", name}});
    addAnomaly(anomalies, "creator_fields_set", fields);

    json reservedPlaces = json::array();
    // Only the offsets are repeated; the bytes themselves stand in the report's reserved_bytes.
    for (const auto& run : reserved) reservedPlaces.push_back({{"offset", run["offset"]}});
    addAnomaly(anomalies, "reserved_bytes_set", reservedPlaces);

    if (container.headerFileSize != fileSize)
        addAnomaly(anomalies, "header_file_size_differs", json::array({{{"offset", 0}, {"file_size", fileSize}}}));
    // Asked of FLC files alone, as the older FLI header does not define a first frame offset.
    if (container.flc && headerWord(container, flicformat::Oframe1Offset) == 0)
        addAnomaly(anomalies, "first_frame_offset_zero", json::array({{{"offset", flicformat::Oframe1Offset}}}));

    json unknown = json::array();
    // A null name marks a type that the format table does not know.
    for (const auto& [type, count] : report.chunkKinds)
        if (flicformat::chunkTypeName(type) == nullptr) unknown.push_back({{"type", type}, {"count", count}});
    addAnomaly(anomalies, "unknown_chunk_kinds", unknown);

    // With a direction layout the further records are frames of its directions, so they are no
    // anomaly. Otherwise the place given is the end of the last listed record: one at offset 1000
    // with size 200 gives 1200.
    if (container.extraRecords > 0 && !container.directions) {
        const auto& last = container.records.back();
        addAnomaly(anomalies, "records_past_count",
                   json::array({{{"offset", last.offset + last.size}, {"records", container.extraRecords}}}));
    }
    if (!container.firstMissing.empty()) {
        json place = {{"offset", container.stopOffset}, {"reason", container.firstMissing}};
        // With 40 whole frames of 120 the record at fault is frame 41. When all the frames are
        // whole, what is missing lies after them and the place has no frame number.
        if (container.wholeFrames < container.frames) place["frame"] = container.wholeFrames + 1;
        addAnomaly(anomalies, "record_not_whole", json::array({place}));
    }
    return anomalies;
}

}  // namespace

std::string directionsText(const flichost::DirectionLayout& layout)
{
    return std::to_string(layout.directions) + " of " + std::to_string(layout.framesEach) + " frames, the picture at (" +
           std::to_string(layout.x) + ", " + std::to_string(layout.y) + ") on " + std::to_string(layout.canvasWidth) + " x " +
           std::to_string(layout.canvasHeight) + ", a cycle of " + std::to_string(layout.cycleMs) + " ms";
}

void addContainerReport(json& object, const InputFile& input, const std::filesystem::path& path)
{
    object["report_version"] = InfoReportVersion;
    // Set before the container test, so an input without a container still has report_version and
    // a null directions.
    object["directions"] = nullptr;
    if (!input.container()) return;
    // The walk made at open keeps only what playing needs; the report's facts come from a walk of
    // their own.
    flichost::FileStream stream(path);
    std::optional<flichost::ContainerReport> report;
    if (stream.openFile() && stream.open(0) != 0) report = flichost::reportContainer(stream);
    // An error during the walk discards the report even if one was made, so facts from a partly
    // read file are not shown.
    if (!stream.error().empty() || !report)
        throw HostError(HostError::Kind::Io, input.animation->name() + ": cannot read it again for the report");
    const FlicContainer& container = report->container;
    if (const auto& layout = container.directions)
        object["directions"] = {{"directions", layout->directions},
                                {"frames_each", layout->framesEach},
                                {"offset", {layout->x, layout->y}},
                                {"canvas", {layout->canvasWidth, layout->canvasHeight}},
                                {"cycle_ms", layout->cycleMs}};

    json prefixes = json::array();
    for (const auto& prefix : report->prefixRecords)
        prefixes.push_back({{"offset", prefix.offset}, {"size", prefix.size}, {"type", prefix.type}});
    object["prefix_records"] = prefixes;

    json empty = json::array();
    // Both bounds are needed: a cut file lists fewer records than the header counts, and a whole
    // one may list the ring frame after them, which has no frame number to give here. The anomaly
    // list does include the ring frame.
    for (size_t i = 0; i < container.records.size() && i < container.frames; ++i)
        if (container.records[i].whole && container.records[i].chunks == 0) empty.push_back(i + 1);
    object["frames_without_chunks"] = empty;

    // Collected once and used twice, for their own keys and for the anomalies, so the two parts
    // agree.
    const json creators = creatorFields(container);
    object["creator_fields"] = creators;
    const json reserved = reservedRuns(container);
    object["reserved_bytes"] = reserved;

    json kinds = json::array();
    for (const auto& [type, count] : report->chunkKinds) {
        const char* name = flicformat::chunkTypeName(type);
        // An unknown type keeps its number and count and gets a null name; anomaliesOf lists the
        // same types under unknown_chunk_kinds.
        kinds.push_back({{"type", type}, {"name", name != nullptr ? json(name) : json()}, {"count", count}});
    }
    object["chunk_kinds"] = kinds;
    object["anomalies"] = anomaliesOf(*report, input.fileSize, reserved, creators);
}

std::string fileSha256(const std::filesystem::path& path, const std::string& shownFile)
{
    std::ifstream in(path, std::ios::binary);
    sha256_ctx context;
    sha256_init(&context);
    std::vector<char> block(64 * 1024);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        // The last read usually comes up short and puts the stream in a failed state, but gcount
        // still tells how much arrived, so that part is digested before the loop ends. A file of
        // 100000 bytes is taken as 65536 and then 34464.
        sha256_update(&context, static_cast<size_t>(in.gcount()), reinterpret_cast<const uint8_t*>(block.data()));
    }
    // Only reaching the end sets eof. A file that did not open skips the loop without it, and so
    // ends here instead of yielding the digest of no data.
    if (!in.eof()) throw HostError(HostError::Kind::Io, shownFile + ": cannot read it to the end for its SHA-256");
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    return hex(digest, sizeof digest);
}

std::string rgbMd5(const FramePicture& frame)
{
    // The sum is taken over colours and not palette indices, so frames that look the same through
    // different palettes have the same sum.
    const std::vector<uint8_t> rgb = flichost::colours(frame, flichost::PixelLayout::Rgb);
    md5_ctx context;
    md5_init(&context);
    md5_update(&context, rgb.size(), rgb.data());
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&context, sizeof digest, digest);
    return hex(digest, sizeof digest);
}

}  // namespace flictool

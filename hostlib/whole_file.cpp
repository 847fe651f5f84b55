/*
 * Loads a file in one pass: its reported size rejects large ones early, and the bytes actually
 * delivered decide the result.
 */
#include "hostlib/whole_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "hostlib/display_name.h"
#include "hostlib/host_error.h"

namespace flichost {

bool readWholeFile(FileStream& file, uint64_t limit, std::vector<uint8_t>& bytes)
{
    const auto failed = [&] { return HostError(HostError::Kind::Io, displayName(file.path()) + ": cannot read it: " + file.error()); };
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file.path(), error);
    // A size that cannot be told also answers false, before the stream is touched.
    if (error || size > limit) return false;
    // One byte more than the size: a file that grew since is read where it lies instead.
    bytes.resize(static_cast<size_t>(size) + 1);
    if (file.open(0) == 0) throw failed();
    size_t got = 0;
    while (got < bytes.size()) {
        // Capped at 1 GiB so that the count fits read's int32_t.
        const size_t ask = std::min<size_t>(bytes.size() - got, size_t{1} << 30);
        const int32_t read = file.read(bytes.data() + got, static_cast<int32_t>(ask));
        if (read <= 0) break;
        got += static_cast<size_t>(read);
    }
    // The loop stops alike at the end and on a failure; only error() tells them apart.
    if (!file.error().empty()) throw failed();
    if (got > size) {
        bytes = {};
        if (file.open(0) == 0) throw failed();
        return false;
    }
    bytes.resize(got);
    return true;
}

}  // namespace flichost

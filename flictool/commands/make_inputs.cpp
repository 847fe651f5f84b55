/*
 * Recognises an input by its first bytes and reads GIF, WebP and PNG pictures into one common
 * form: a canvas size and a list of frames that each cover the whole canvas. A frame holds RGBA
 * colours, indices with a palette, or, for some GIFs, both. GIF frames are composed here, WebP
 * frames are composed by libwebp, and each PNG file is one frame. Size limits are checked before a
 * canvas or raster is allocated from a file's numbers, and problems with an input end in a
 * ToolError that names it.
 */
#include "flictool/commands/make_inputs.h"

#include <gif_lib.h>
#include <png.h>
#include <webp/demux.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <memory>

#include "flictool/tool_error.h"
#include "hostlib/display_name.h"

namespace flictool {

namespace {

namespace fs = std::filesystem;

// Never returns, so callers can use a pointer right after testing it for null.
[[noreturn]] void bad(const fs::path& path, const std::string& why)
{
    throw ToolError(ExitBadInput, flichost::displayName(path.string()) + ": " + why);
}

// Must run before width and height are used to allocate anything, and before checkFrames, whose
// product relies on both sides being bounded.
void checkSize(const fs::path& path, uint64_t width, uint64_t height)
{
    if (width == 0 || height == 0) bad(path, "the picture has no pixels");
    if (width > MaxInputSide || height > MaxInputSide)
        bad(path, "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " is larger than the " +
                      std::to_string(MaxInputSide) + " x " + std::to_string(MaxInputSide) + " a FLIC file holds here");
}

// Bounded: what a frame of this size costs in memory, times the frames, stays within 4 GiB.
void checkFrames(const fs::path& path, size_t frames, uint64_t width, uint64_t height)
{
    if (frames > MaxInputFrames) bad(path, "more than " + std::to_string(MaxInputFrames) + " frames");
    // Four bytes a pixel is the RGBA cost. At 640 x 480 a frame takes 1,228,800 bytes, so by this
    // sum 3495 frames fit and 3496 do not.
    if (frames * width * height * 4 > (uint64_t{4} << 30)) bad(path, "too many frames of this size to hold (over 4 GiB)");
}

std::vector<uint8_t> readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) bad(path, "cannot be read");
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Goes by content, not by extension. A file that cannot be opened or is too short yields a small
// count and ends as Unknown, so the caller words the error.
InputKind sniffInput(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    uint8_t head[12] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const auto got = in.gcount();
    if (got >= 6 && std::memcmp(head, "GIF8", 4) == 0) return InputKind::Gif;
    if (got >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0) return InputKind::WebP;
    if (got >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) return InputKind::Png;
    // A FLIC header starts with a 4-byte size, then a little-endian magic number: 0xAF11 for FLI,
    // 0xAF12 for FLC.
    if (got >= 6 && head[5] == 0xAF && (head[4] == 0x11 || head[4] == 0x12)) return InputKind::Flic;
    return InputKind::Unknown;
}

// Plays the GIF onto a canvas and stores a copy of the whole canvas after each image, so that a
// frame stands alone although the GIF may redraw only a part. The canvas starts transparent, and
// the indices are kept in step with it for as long as they can describe the picture exactly.
InputPictures readGif(const fs::path& path)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) bad(path, std::string("not a readable GIF: ") + GifErrorString(error));
    const std::unique_ptr<GifFileType, void (*)(GifFileType*)> owned(gif, [](GifFileType* g) {
        int ignored = 0;
        DGifCloseFile(g, &ignored);
    });
    checkSize(path, static_cast<uint32_t>(gif->SWidth), static_cast<uint32_t>(gif->SHeight));
    InputPictures pictures;
    pictures.kind = "GIF";
    pictures.width = static_cast<uint32_t>(gif->SWidth), pictures.height = static_cast<uint32_t>(gif->SHeight);
    const long w = gif->SWidth, h = gif->SHeight;
    auto damaged = [&] { bad(path, std::string("a damaged GIF: ") + GifErrorString(gif->Error)); };
    // Record by record rather than slurped whole, so that each frame's size is checked before
    // its pixels are read, and only one frame's raster is held.
    const GraphicsControlBlock plain{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    // A graphics control block applies to the next image only, so control returns to plain after
    // each frame; otherwise a delay or transparent index would leak into images that have none.
    GraphicsControlBlock control = plain;
    std::vector<uint8_t> canvas(static_cast<size_t>(w * h * 4), 0), saved;
    // The GIF's own indices beside the colours: when every pixel of a frame is its colour
    // table's entry for its index, the frame is taken as indices and that table, as a
    // palette file's frames are, so that a palette that changes keeps its pixels' indices.
    std::vector<uint8_t> indices(static_cast<size_t>(w * h), 0), savedIndices;
    bool indexed = true;
    std::vector<GifByteType> raster;
    for (GifRecordType type = UNDEFINED_RECORD_TYPE; type != TERMINATE_RECORD_TYPE;) {
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) damaged();
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) damaged();
            // The first byte of a block is its length, and a control block needs 4 bytes after it.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) DGifExtensionToGCB(block[0], block + 1, &control);
            // An extension's blocks must be read to the end, marked by a null block, before the
            // next record can be asked for.
            while (block != nullptr)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) damaged();
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) damaged();
        const size_t number = pictures.frames.size() + 1;
        const long left = gif->Image.Left, top = gif->Image.Top, fw = gif->Image.Width, fh = gif->Image.Height;
        // The raster is allocated from the image's own size, which may differ from the canvas, so
        // it is bounded separately.
        if (fw <= 0 || fh <= 0 || fw > static_cast<long>(MaxInputSide) || fh > static_cast<long>(MaxInputSide))
            bad(path, "frame " + std::to_string(number) + " is " + std::to_string(fw) + " x " + std::to_string(fh) + ", beyond the " +
                          std::to_string(MaxInputSide) + " x " + std::to_string(MaxInputSide) + " read here");
        // Counted with the canvas size because that is what each stored frame takes, however small
        // its image is.
        checkFrames(path, number, static_cast<uint64_t>(w), static_cast<uint64_t>(h));
        // A frame's own colour table takes precedence over the file's shared one.
        const ColorMapObject* map = gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
        if (map == nullptr) bad(path, "frame " + std::to_string(number) + " has no colour table");
        raster.assign(static_cast<size_t>(fw * fh), 0);
        // Interlaced rows come in four passes.
        const long starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
        // For a height of 10 the passes read rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7
        // and 9. Lines arrive in that order, so each is put straight into its final row.
        for (int pass = 0; pass < (gif->Image.Interlace ? 4 : 1); ++pass)
            for (long y = gif->Image.Interlace ? starts[pass] : 0; y < fh; y += gif->Image.Interlace ? steps[pass] : 1)
                if (DGifGetLine(gif, &raster[static_cast<size_t>(y * fw)], static_cast<int>(fw)) == GIF_ERROR) damaged();
        // Saved before drawing, since this disposal puts back what was there before the image.
        if (control.DisposalMode == DISPOSE_PREVIOUS) saved = canvas, savedIndices = indices;
        // Clips the image to the canvas: on a canvas 100 wide, an image 20 wide at left 90 draws
        // only its columns 0 to 9.
        for (long y = std::max(0L, -top); y < fh && top + y < h; ++y)
            for (long x = std::max(0L, -left); x < fw && left + x < w; ++x) {
                const int index = raster[static_cast<size_t>(y * fw + x)];
                // A transparent pixel, or an index beyond the colour table, leaves both the colour
                // and the index from earlier frames in place.
                if (index == control.TransparentColor || index >= map->ColorCount) continue;
                uint8_t* p = &canvas[static_cast<size_t>(((top + y) * w + (left + x)) * 4)];
                p[0] = map->Colors[index].Red, p[1] = map->Colors[index].Green, p[2] = map->Colors[index].Blue, p[3] = 255;
                indices[static_cast<size_t>((top + y) * w + (left + x))] = static_cast<uint8_t>(index);
            }
        InputFrame frame;
        frame.rgba = canvas;
        // GIF delays count hundredths of a second, so 7 becomes 70 ms.
        frame.delayMs = control.DelayTime * 10.0;
        if (indexed) {
            std::array<uint8_t, 768> palette{};
            for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
                palette[3 * i] = map->Colors[i].Red, palette[3 * i + 1] = map->Colors[i].Green,
                            palette[3 * i + 2] = map->Colors[i].Blue;
            // Tests the whole canvas, not just the part drawn now, since older pixels must also
            // match this frame's table. If a pixel left from an earlier frame has index 3 and the
            // new table gives 3 another colour, the test fails, and indexed then stays false for
            // the rest of the file.
            for (size_t i = 0; i < indices.size() && indexed; ++i)
                indexed = canvas[4 * i + 3] == 255 && indices[i] < map->ColorCount &&
                          std::memcmp(&canvas[4 * i], &palette[3 * indices[i]], 3) == 0;
            if (indexed) frame.indices = indices, frame.palette = palette;
        }
        pictures.frames.push_back(std::move(frame));
        // Disposal comes after the frame is stored, so it affects only what the next image is
        // drawn on. Cleared pixels have alpha 0, and any of them still uncovered in the next frame
        // makes the indexed test fail.
        if (control.DisposalMode == DISPOSE_BACKGROUND) {
            for (long y = std::max(0L, top); y < std::min(h, top + fh); ++y)
                for (long x = std::max(0L, left); x < std::min(w, left + fw); ++x)
                    std::memset(&canvas[static_cast<size_t>((y * w + x) * 4)], 0, 4);
        } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
            // Colours and indices go back together; restoring only one would break their match.
            canvas = saved, indices = savedIndices;
        }
        control = plain;
    }
    if (pictures.frames.empty()) bad(path, "the GIF holds no frame");
    // Indices for some frames only would mix two ways of giving colours: all or none.
    if (!indexed)
        for (InputFrame& frame : pictures.frames) frame.indices.clear(), frame.palette.reset();
    return pictures;
}

// The decoder hands out complete canvases, so nothing is composed here. It reads from bytes for as
// long as it lives, and bytes is declared first so that it is destroyed last.
InputPictures readWebP(const fs::path& path)
{
    const std::vector<uint8_t> bytes = readAll(path);
    WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr) bad(path, "not a readable WebP");
    const std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> owned(decoder, WebPAnimDecoderDelete);
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder, &info)) bad(path, "a damaged WebP");
    checkSize(path, info.canvas_width, info.canvas_height);
    // The frame count comes from the file's header data, so an oversized animation is refused
    // before any frame is decoded.
    checkFrames(path, info.frame_count, info.canvas_width, info.canvas_height);
    InputPictures pictures;
    pictures.kind = "WebP";
    pictures.width = info.canvas_width, pictures.height = info.canvas_height;
    int previous = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* rgba = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp))
            bad(path, "frame " + std::to_string(pictures.frames.size() + 1) + " does not decode");
        InputFrame frame;
        // The buffer belongs to the decoder and is reused by the next call, so the pixels have to
        // be copied.
        frame.rgba.assign(rgba, rgba + size_t{pictures.width} * pictures.height * 4);
        // A timestamp marks the end of its frame, counted from the start of the animation: 100 and
        // then 250 mean delays of 100 and 150 ms.
        frame.delayMs = timestamp - previous;
        previous = timestamp;
        pictures.frames.push_back(std::move(frame));
    }
    if (pictures.frames.empty()) bad(path, "the WebP holds no frame");
    return pictures;
}

namespace {

// Frees libpng's structures and closes the file on every way out of readPng, exceptions included.
// The members start null so that a read that stopped halfway can be cleaned up too.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;
    ~PngRead()
    {
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        if (file != nullptr) std::fclose(file);
    }
};

// libpng's complaints are kept for the message, not printed.
thread_local std::string pngComplaint;
// libpng requires that its error handler does not return; the jump lands at the setjmp in readPng.
void pngError(png_structp png, png_const_charp message)
{
    pngComplaint = message;
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

// One PNG: its size, and either indices with a palette or RGBA. libpng reports damage by
// longjmp, which passes over no C++ object that needs destroying here.
InputFrame readPng(const fs::path& path, uint32_t& width, uint32_t& height)
{
    PngRead read;
    read.file = std::fopen(path.c_str(), "rb");
    if (read.file == nullptr) bad(path, "cannot be read");
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (read.png != nullptr) read.info = png_create_info_struct(read.png);
    if (read.info == nullptr) throw std::bad_alloc();
    InputFrame frame;
    std::vector<png_bytep> rows;
    bool damaged = false;
    // setjmp returns 0 on the first pass and the reading goes on in the else branch. An error in
    // libpng comes back here with 1, and the exception is thrown only after the branch is left.
    if (setjmp(png_jmpbuf(read.png))) {
        damaged = true;
    } else {
        png_init_io(read.png, read.file);
        // libpng's own bound is wider, so that a picture a little too large is told as such.
        png_set_user_limits(read.png, 4 * MaxInputSide, 4 * MaxInputSide);
        png_read_info(read.png, read.info);
        width = png_get_image_width(read.png, read.info), height = png_get_image_height(read.png, read.info);
        checkSize(path, width, height);
        const int type = png_get_color_type(read.png, read.info);
        const bool indexed = type == PNG_COLOR_TYPE_PALETTE;
        png_set_interlace_handling(read.png);
        if (indexed) {
            // Palette pictures may pack 1, 2 or 4 bits a pixel; this spreads them to one index a
            // byte, matching the bytesPerPixel of 1 below.
            png_set_packing(read.png);
        } else {
            // Together these bring grey, RGB, 16-bit and transparent pictures to the same four
            // bytes a pixel. The filler of 0xFF gives alpha only to pictures that have none.
            png_set_expand(read.png);
            png_set_strip_16(read.png);
            png_set_gray_to_rgb(read.png);
            png_set_add_alpha(read.png, 0xFF, PNG_FILLER_AFTER);
        }
        // Puts the transformations above into effect, so it must follow them and come before the
        // rows are read.
        png_read_update_info(read.png, read.info);
        const size_t bytesPerPixel = indexed ? 1 : 4;
        std::vector<uint8_t>& pixels = indexed ? frame.indices : frame.rgba;
        pixels.resize(size_t{width} * height * bytesPerPixel);
        rows.resize(height);
        // libpng writes through these row pointers straight into the frame's pixels, so pixels
        // must not be resized from here on.
        for (uint32_t y = 0; y < height; ++y) rows[y] = pixels.data() + size_t{y} * width * bytesPerPixel;
        png_read_image(read.png, rows.data());
        if (indexed) {
            png_colorp colours = nullptr;
            int count = 0;
            // Starts as zeros, so entries beyond a short colour table are black and any byte-sized
            // index stays within the 768 bytes.
            std::array<uint8_t, 768> palette{};
            if (png_get_PLTE(read.png, read.info, &colours, &count) != 0)
                for (int i = 0; i < std::min(count, 256); ++i)
                    palette[3 * i] = colours[i].red, palette[3 * i + 1] = colours[i].green, palette[3 * i + 2] = colours[i].blue;
            frame.palette = palette;
        }
    }
    if (damaged) bad(path, "not a readable PNG (" + pngComplaint + ")");
    return frame;
}

}  // namespace

// Frames keep the order of the paths, and the first one sets the size that the others must match
// exactly. A single file is accepted and gives one frame.
InputPictures readPngs(const std::vector<fs::path>& paths)
{
    InputPictures pictures;
    pictures.kind = "PNG";
    if (paths.empty()) throw ToolError(ExitBadInput, "no PNG frames to make an animation of");
    for (const fs::path& path : paths) {
        uint32_t w = 0, h = 0;
        InputFrame frame = readPng(path, w, h);
        checkSize(path, w, h);
        if (pictures.frames.empty()) {
            pictures.width = w, pictures.height = h;
        } else if (w != pictures.width || h != pictures.height) {
            bad(path, "is " + std::to_string(w) + " x " + std::to_string(h) + ", unlike the " + std::to_string(pictures.width) +
                          " x " + std::to_string(pictures.height) + " of the frames before it");
        }
        checkFrames(path, pictures.frames.size() + 1, w, h);
        pictures.frames.push_back(std::move(frame));
    }
    return pictures;
}

std::vector<fs::path> pngsInFolder(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code error;
    // Looks at the folder itself and not at subfolders. If the folder cannot be opened, the
    // iterator is already at its end, so the loop is skipped and the error is reported after it.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
        if (extension == ".png" && entry.is_regular_file()) found.push_back(entry.path());
    }
    if (error) bad(folder, "cannot be read: " + error.message());
    // A directory comes in no particular order, so the names decide the order of the frames. They
    // compare as text: frame10.png sorts before frame2.png, while frame02.png sorts before
    // frame10.png.
    std::sort(found.begin(), found.end());
    if (found.empty()) bad(folder, "holds no PNG file");
    return found;
}

}  // namespace flictool

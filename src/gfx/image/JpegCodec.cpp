// JPEG decoding and encoding through libjpeg-turbo. Library errors arrive in
// ErrorExit, which jumps back to the function that set the jump point; those
// functions hold only plain locals, so the jump skips no destructor.
#include "gfx/image/JpegCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "gfx/image/ImageFiles.h"

namespace gfx {

namespace {

// The library's working memory (coefficient buffers of progressive files and the
// like) beyond the output image.
constexpr long kMaxLibraryMemory = 512L << 20;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
  manager->base.format_message(cinfo, manager->message);
  std::longjmp(manager->jump, 1);
}

// Warnings (a file cut short, a damaged marker) are not printed; decoding goes on.
void SilentMessage(j_common_ptr) {}

void InstallErrorManager(ErrorManager& manager) {
  jpeg_std_error(&manager.base);
  manager.base.error_exit = ErrorExit;
  manager.base.output_message = SilentMessage;
  manager.message[0] = '\0';
}

// Ends the decoding of a file with more scans than any real encoder writes.
struct ScanLimit {
  jpeg_progress_mgr base;
};

void CheckScans(j_common_ptr cinfo) {
  auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (dinfo->is_decompressor && dinfo->input_scan_number > kMaxJpegScans) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(manager->message, sizeof manager->message, "too many scans in JPEG file");
    std::longjmp(manager->jump, 1);
  }
}

// Adobe files store CMYK inverted (0 is full ink); that is what the encoders in
// use write, so the colour is the product of the inverted inks.
void CmykRowToBgr(const uint8_t* cmyk, uint8_t* bgr, int width) {
  for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const unsigned k = cmyk[3];
    bgr[0] = static_cast<uint8_t>(cmyk[2] * k / 255);
    bgr[1] = static_cast<uint8_t>(cmyk[1] * k / 255);
    bgr[2] = static_cast<uint8_t>(cmyk[0] * k / 255);
  }
}

// The decoding proper. `image` is a plain pointer the caller owns; `cmykRow`
// a buffer the caller grows once the width is known (sized through `needRow`).
struct DecodeJob {
  jpeg_decompress_struct cinfo;
  ErrorManager errors;
  ScanLimit scans;
};

bool DecodeHeader(DecodeJob& job, std::string_view bytes, const JpegReadOptions& options, std::string& error) {
  jpeg_decompress_struct& cinfo = job.cinfo;
  if (setjmp(job.errors.jump)) {
    error = job.errors.message;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
  job.scans.base.progress_monitor = CheckScans;
  cinfo.progress = &job.scans.base;
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  cinfo.dct_method = options.bestQuality ? JDCT_ISLOW : JDCT_IFAST;
  cinfo.do_fancy_upsampling = options.bestQuality ? TRUE : FALSE;
  cinfo.do_block_smoothing = options.bestQuality ? TRUE : FALSE;
  jpeg_calc_output_dimensions(&cinfo);
  return true;
}

bool DecodePixels(DecodeJob& job, Image& image, uint8_t* cmykRow, std::string& error) {
  jpeg_decompress_struct& cinfo = job.cinfo;
  if (setjmp(job.errors.jump)) {
    error = job.errors.message;
    return false;
  }
  jpeg_start_decompress(&cinfo);
  if (static_cast<int>(cinfo.output_width) != image.width() || static_cast<int>(cinfo.output_height) != image.height()) {
    std::snprintf(job.errors.message, sizeof job.errors.message, "unexpected JPEG output size");
    std::longjmp(job.errors.jump, 1);
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    JSAMPROW row = cmykRow ? cmykRow : image.Row(y);
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
    if (cmykRow) CmykRowToBgr(cmykRow, image.Row(y), image.width());
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

struct EncodeJob {
  jpeg_compress_struct cinfo;
  ErrorManager errors;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

bool Encode(EncodeJob& job, const Image& image, const JpegWriteOptions& options, std::string& error) {
  jpeg_compress_struct& cinfo = job.cinfo;
  if (setjmp(job.errors.jump)) {
    error = job.errors.message;
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &job.buffer, &job.size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width());
  cinfo.image_height = static_cast<JDIMENSION>(image.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  if (options.greyscale) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  int quality = options.quality < 1 ? 1 : options.quality > 100 ? 100 : options.quality;
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.dct_method = options.bestQuality ? JDCT_ISLOW : JDCT_IFAST;
  cinfo.optimize_coding = options.bestQuality ? TRUE : FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // The library only reads the rows it is given.
    JSAMPROW row = const_cast<uint8_t*>(image.Row(static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

}  // namespace

bool ReadJpeg(std::string_view bytes, Image& image, std::string& error, const JpegReadOptions& options) {
  if (bytes.size() < 4 || static_cast<uint8_t>(bytes[0]) != 0xFF || static_cast<uint8_t>(bytes[1]) != 0xD8)
    return error = "not a JPEG file", false;
  DecodeJob job{};
  InstallErrorManager(job.errors);
  job.cinfo.err = &job.errors.base;
  bool ok = DecodeHeader(job, bytes, options, error);
  if (ok) {
    // Sizes as the decoder will deliver them; refused before anything is allocated.
    const int64_t width = job.cinfo.output_width;
    const int64_t height = job.cinfo.output_height;
    if (width == 0 || height == 0 || !FitsLimits(width, height, 24)) {
      error = "JPEG image too large";
      ok = false;
    } else {
      Image decoded(static_cast<int>(width), static_cast<int>(height), 24);
      std::vector<uint8_t> cmykRow;
      if (job.cinfo.out_color_space == JCS_CMYK) cmykRow.resize(static_cast<size_t>(width) * 4);
      ok = decoded.ok() && DecodePixels(job, decoded, cmykRow.empty() ? nullptr : cmykRow.data(), error);
      if (ok) image = std::move(decoded);
    }
  }
  jpeg_destroy_decompress(&job.cinfo);
  return ok;
}

bool ReadJpegFile(const std::string& path, Image& image, std::string& error, const JpegReadOptions& options) {
  std::string bytes;
  return ReadWholeFile(path, Image::kMaxBytes, "JPEG file too large", bytes, error) &&
         ReadJpeg(bytes, image, error, options);
}

bool WriteJpeg(const Image& image, const JpegWriteOptions& options, std::string& out, std::string& error) {
  if (image.empty()) return error = "an empty image cannot be written as JPEG", false;
  Image converted;
  const Image* source = &image;
  if (image.bits() != 24) {
    converted.AssignPixels(image);
    if (!converted.SetFormat(24)) return error = "image too large to convert", false;
    source = &converted;
  }
  EncodeJob job{};
  InstallErrorManager(job.errors);
  job.cinfo.err = &job.errors.base;
  const bool ok = Encode(job, *source, options, error);
  if (ok) out.assign(reinterpret_cast<const char*>(job.buffer), job.size);
  jpeg_destroy_compress(&job.cinfo);
  std::free(job.buffer);
  return ok;
}

bool WriteJpegFile(const std::string& path, const Image& image, const JpegWriteOptions& options, std::string& error) {
  std::string bytes;
  return WriteJpeg(image, options, bytes, error) && WriteWholeFile(path, bytes, error);
}

}  // namespace gfx

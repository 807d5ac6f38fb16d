/* The reference of the PDF composition in bench/compare.sh: one process that
 * does what the composition does before wrapping the pages, on libjpeg-turbo
 * alone. Each JPEG is decoded whole into memory and encoded again at the
 * given quality into the output folder, under its own file name; img2pdf
 * then wraps the results into a document.
 *   jpeg_reencode <quality> <output folder> <file.jpg>... */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

static int Reencode(const char* input, const char* output, int quality) {
  FILE* in = fopen(input, "rb");
  if (!in) return 0;
  struct jpeg_error_mgr errors;
  struct jpeg_decompress_struct decoder;
  decoder.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&decoder);
  jpeg_stdio_src(&decoder, in);
  jpeg_read_header(&decoder, TRUE);
  jpeg_start_decompress(&decoder);
  const size_t stride = (size_t)decoder.output_width * decoder.output_components;
  unsigned char* pixels = malloc(stride * decoder.output_height);
  if (!pixels) return 0;
  while (decoder.output_scanline < decoder.output_height) {
    JSAMPROW row = pixels + stride * decoder.output_scanline;
    jpeg_read_scanlines(&decoder, &row, 1);
  }
  FILE* out = fopen(output, "wb");
  if (!out) return 0;
  struct jpeg_compress_struct encoder;
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  jpeg_stdio_dest(&encoder, out);
  encoder.image_width = decoder.output_width;
  encoder.image_height = decoder.output_height;
  encoder.input_components = decoder.output_components;
  encoder.in_color_space = decoder.out_color_space;
  jpeg_set_defaults(&encoder);
  jpeg_set_quality(&encoder, quality, TRUE);
  encoder.density_unit = decoder.density_unit;
  encoder.X_density = decoder.X_density;
  encoder.Y_density = decoder.Y_density;
  jpeg_start_compress(&encoder, TRUE);
  while (encoder.next_scanline < encoder.image_height) {
    JSAMPROW row = pixels + stride * encoder.next_scanline;
    jpeg_write_scanlines(&encoder, &row, 1);
  }
  jpeg_finish_compress(&encoder);
  jpeg_destroy_compress(&encoder);
  jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
  free(pixels);
  fclose(in);
  return fclose(out) == 0;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: jpeg_reencode <quality> <output folder> <file.jpg>...\n");
    return 2;
  }
  const int quality = atoi(argv[1]);
  for (int i = 3; i < argc; ++i) {
    const char* slash = strrchr(argv[i], '/');
    char output[4096];
    snprintf(output, sizeof output, "%s/%s", argv[2], slash ? slash + 1 : argv[i]);
    if (!Reencode(argv[i], output, quality)) {
      fprintf(stderr, "jpeg_reencode: %s failed\n", argv[i]);
      return 1;
    }
  }
  return 0;
}

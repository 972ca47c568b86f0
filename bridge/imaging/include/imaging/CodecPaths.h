#pragma once
// The codec's hot loops (transforms, quantisation, Huffman coding, colour conversion, upsampling) have two
// forms that give the same bytes and pixels: one vectorised for processors with AVX2, chosen at each call when
// the processor has it, and a plain one for any x86-64. Tests, fuzz targets and benchmarks turn the vectorised
// forms off to run and compare the plain ones.
namespace imaging {

// On by default; off makes every call take the plain form.
void setVectorCodec(bool enabled);
// Whether the vectorised forms run: the processor has AVX2 and they are not turned off.
bool vectorCodec();

}  // namespace imaging

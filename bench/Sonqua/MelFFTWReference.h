#pragma once

// The mel front end written with FFTW3 and CBLAS directly, as the yardstick for
// AudioMelSpectrogram.computeFlat: the same padding, pre-emphasis, window, power spectrum, filter bank
// product and floored logarithm, and the same memory traffic (frames formed one by one, a new output
// array per call), with one real-input FFTW plan made once in place of our complex DFT.

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MelFFTWReference MelFFTWReference;

// `window` holds winLength values, `filterbank` nMels × (nFFT / 2 + 1) row-major weights; both are
// copied. Null when FFTW cannot plan the length. Matrix products run on one thread, as ours do.
MelFFTWReference* melFFTWReferenceCreate(int nFFT, int hopLength, int winLength, int nMels, float preemph,
                                         float logFloor, const float* window, const float* filterbank);
void melFFTWReferenceDestroy(MelFFTWReference* reference);

// The frame count of `length` samples with centred padding.
long melFFTWReferenceFrameCount(const MelFFTWReference* reference, long length);
// Band-major features of `length` samples (nMels × frame count values) in a new array, as ours returns
// one; the caller frees it.
float* melFFTWReferenceCompute(MelFFTWReference* reference, const float* audio, long length);

#ifdef __cplusplus
}
#endif

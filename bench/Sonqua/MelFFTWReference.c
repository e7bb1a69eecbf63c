/*
 * Computes log-mel features frame by frame through a handle that holds the settings, its own
 * copies of the window and weights, one FFTW plan and the scratch arrays. Each frame passes from
 * windowed samples to spectrum, power and band energies, and its logarithms fill one column of the
 * output. Every compute call writes the same scratch arrays, so a handle can serve only one call
 * at a time.
 */
#include "bench/Sonqua/MelFFTWReference.h"

#include <cblas.h>
// Before FFTW's header, so that its complex type is C99's.
#include <complex.h>
#include <fftw3.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

struct MelFFTWReference {
    int nFFT, hopLength, winLength, nMels, bins;
    float preemph, logFloor;
    float* window;
    float* filterbank;
    float* frame;
    fftwf_complex* spectrum;
    float* power;
    float* energies;
    fftwf_plan plan;
};

MelFFTWReference* melFFTWReferenceCreate(int nFFT, int hopLength, int winLength, int nMels, float preemph,
                                         float logFloor, const float* window, const float* filterbank) {
    MelFFTWReference* r = calloc(1, sizeof *r);
    r->nFFT = nFFT;
    r->hopLength = hopLength;
    r->winLength = winLength;
    r->nMels = nMels;
    r->bins = nFFT / 2 + 1;
    r->preemph = preemph;
    r->logFloor = logFloor;
    r->window = malloc(sizeof(float) * (size_t)winLength);
    memcpy(r->window, window, sizeof(float) * (size_t)winLength);
    r->filterbank = malloc(sizeof(float) * (size_t)nMels * (size_t)r->bins);
    memcpy(r->filterbank, filterbank, sizeof(float) * (size_t)nMels * (size_t)r->bins);
    r->frame = fftwf_alloc_real((size_t)nFFT);
    r->spectrum = fftwf_alloc_complex((size_t)r->bins);
    r->power = malloc(sizeof(float) * (size_t)r->bins);
    r->energies = malloc(sizeof(float) * (size_t)nMels);
    // FFTW_MEASURE overwrites both arrays while planning, so the plan is made before they hold
    // data. It stays bound to these two addresses, which must not be reallocated while it lives.
    r->plan = fftwf_plan_dft_r2c_1d(nFFT, r->frame, r->spectrum, FFTW_MEASURE);
    // This sets OpenBLAS for the whole process, not for this handle alone.
    openblas_set_num_threads(1);
    if (!r->plan) {
        melFFTWReferenceDestroy(r);
        return NULL;
    }
    return r;
}

void melFFTWReferenceDestroy(MelFFTWReference* r) {
    if (!r) {
        return;
    }
    if (r->plan) {
        fftwf_destroy_plan(r->plan);
    }
    fftwf_free(r->frame);
    fftwf_free(r->spectrum);
    free(r->window);
    free(r->filterbank);
    free(r->power);
    free(r->energies);
    free(r);
}

long melFFTWReferenceFrameCount(const MelFFTWReference* r, long length) {
    // With nFFT 512, hop 160 and window 400, 16,000 samples give 16,112 / 160 = 100, plus 1: 101
    // frames. No samples at all still give one frame, made of padding.
    return (length + 2 * (r->nFFT / 2) - r->winLength) / r->hopLength + 1;
}

float* melFFTWReferenceCompute(MelFFTWReference* r, const float* audio, long length) {
    const long pad = r->nFFT / 2;
    const long total = length + 2 * pad;
    const long frames = melFFTWReferenceFrameCount(r, length);
    const long offset = (r->nFFT - r->winLength) / 2;
    float* output = malloc(sizeof(float) * (size_t)r->nMels * (size_t)frames);
    for (long i = 0; i < frames; ++i) {
        // The loop below skips padding and the margins beside the window, so without this they
        // would keep the previous frame's samples.
        memset(r->frame, 0, sizeof(float) * (size_t)r->nFFT);
        // The padded, pre-emphasised signal is formed frame by frame, as ours is.
        const long start = i * r->hopLength + offset;
        const long count = total - start < r->winLength ? total - start : r->winLength;
        for (long k = 0; k < count; ++k) {
            // The index in the unpadded audio. With the sizes above, frame 0 has start 56 and pad
            // 256, so q begins at -200 and the window's middle, k = 200, falls on sample 0.
            const long q = start + k - pad;
            if (q >= 0 && q < length) {
                const float emphasised = q == 0 ? audio[0] : audio[q] - r->preemph * audio[q - 1];
                r->frame[offset + k] = emphasised * r->window[k];
            }
        }
        fftwf_execute(r->plan);
        for (int k = 0; k < r->bins; ++k) {
            const float re = crealf(r->spectrum[k]);
            const float im = cimagf(r->spectrum[k]);
            r->power[k] = re * re + im * im;
        }
        // A beta of 0 replaces the previous frame's energies instead of adding to them.
        cblas_sgemv(CblasRowMajor, CblasNoTrans, r->nMels, r->bins, 1.0f, r->filterbank, r->bins, r->power, 1,
                    0.0f, r->energies, 1);
        for (int j = 0; j < r->nMels; ++j) {
            output[(long)j * frames + i] = logf(r->energies[j] + r->logFloor);
        }
    }
    return output;
}

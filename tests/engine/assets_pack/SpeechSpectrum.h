#pragma once
// What tells speech from a tone: short-time spectra of a clip, in eight bands from
// 100 Hz to 8 kHz. Speech moves its energy between the bands from one moment to the
// next (vowels, consonants, pitch) and carries formant energy above 1.5 kHz; a tone
// or a hum of a few harmonics does neither.
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

struct SpeechMeasure {
    double flux = 0;        // mean share of the energy that changes band between frames
    double highShare = 0;   // mean share of the energy above 1.5 kHz
    int voicedFrames = 0;
};

inline void fftInPlace(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k, w *= step) {
                std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

inline SpeechMeasure measureSpeech(const int16_t* samples, size_t count, int rate) {
    constexpr size_t kFrame = 512, kHop = 256;
    constexpr int kBands = 8;
    double edges[kBands + 1];
    for (int b = 0; b <= kBands; ++b) edges[b] = 100 * std::pow(80.0, b / double(kBands));
    std::vector<std::vector<double>> frames;  // band energies
    std::vector<double> high, total;
    std::vector<std::complex<double>> buf(kFrame);
    for (size_t start = 0; start + kFrame <= count; start += kHop) {
        for (size_t i = 0; i < kFrame; ++i) {
            double hann = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(kFrame - 1));
            buf[i] = samples[start + i] / 32768.0 * hann;
        }
        fftInPlace(buf);
        std::vector<double> bands(kBands, 0);
        double hi = 0;
        for (size_t k = 1; k < kFrame / 2; ++k) {
            double f = double(k) * rate / double(kFrame), e = std::norm(buf[k]);
            for (int b = 0; b < kBands; ++b)
                if (f >= edges[b] && f < edges[b + 1]) bands[b] += e;
            if (f >= 1500 && f < edges[kBands]) hi += e;
        }
        double sum = 0;
        for (double e : bands) sum += e;
        frames.push_back(bands);
        high.push_back(hi);
        total.push_back(sum);
    }
    SpeechMeasure m;
    double loudest = 0;
    for (double t : total) loudest = std::max(loudest, t);
    const std::vector<double>* last = nullptr;
    double lastTotal = 0;
    int pairs = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (total[i] <= loudest * 1e-3) continue;  // pauses say nothing about the spectrum
        ++m.voicedFrames;
        m.highShare += high[i] / total[i];
        if (last) {
            double moved = 0;
            for (int b = 0; b < kBands; ++b) moved += std::abs(frames[i][b] / total[i] - (*last)[b] / lastTotal);
            m.flux += moved / 2;
            ++pairs;
        }
        last = &frames[i];
        lastTotal = total[i];
    }
    if (m.voicedFrames) m.highShare /= m.voicedFrames;
    if (pairs) m.flux /= pairs;
    return m;
}

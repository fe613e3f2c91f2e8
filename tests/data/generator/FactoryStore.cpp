/*
 * Test-side readers and measures for the factory store: a recursive directory listing, libsndfile
 * decoding into one vector of doubles per channel, level and spectrum measures, and a tinyxml2 kit
 * parser. The level and spectrum functions share a direct-form biquad and an in-place radix-2 FFT.
 * Every measure assumes kRate (44100 Hz) for window lengths and bin frequencies and ignores the
 * rate stored in a Wave, which is why the sound tests check the rate first. None of the functions
 * keep state between calls.
 */
#include "FactoryStore.h"

#include "base/xml/XmlFile.h"

#include <sndfile.h>
#include <tinyxml2.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>

namespace FactoryStore
{
    namespace
    {
        // Fixed rate for all time and frequency conversions in this file.
        constexpr double kRate = 44100.0;

        // Adds the paths of regular files under root/relative to out, relative to root, recursing
        // into subdirectories. Paths are in readdir order, which FilesUnder sorts. A directory
        // that cannot be opened, or an entry whose stat fails, is skipped silently. stat follows
        // symbolic links, so a link to a directory is walked as one. The suffix match is exact and
        // case-sensitive; for example "a/b.wav" matches ".wav" but "a/b.WAV" does not.
        void Walk(const std::string& root, const std::string& relative, const std::string& suffix,
                  std::vector<std::string>& out)
        {
            DIR* dir = opendir((root + "/" + relative).c_str());
            if (dir == nullptr)
                return;
            while (dirent* entry = readdir(dir))
            {
                const std::string name = entry->d_name;
                // Skipping "." and ".." stops endless recursion into the same or parent directory.
                if (name == "." || name == "..")
                    continue;
                // At the top level relative is empty, so names get no leading slash.
                const std::string path = relative.empty() ? name : relative + "/" + name;
                struct stat info {};
                if (stat((root + "/" + path).c_str(), &info) != 0)
                    continue;
                if (S_ISDIR(info.st_mode))
                    Walk(root, path, suffix, out);
                else if (S_ISREG(info.st_mode) && name.size() >= suffix.size()
                         && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                    out.push_back(path);
            }
            closedir(dir);
        }

        // A cookbook biquad run over a copy of the signal.
        std::vector<double> Biquad(const std::vector<double>& x, double b0, double b1, double b2, double a0,
                                   double a1, double a2)
        {
            std::vector<double> y(x.size());
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (std::size_t i = 0; i < x.size(); ++i)
            {
                y[i] = (b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
                x2 = x1;
                x1 = x[i];
                y2 = y1;
                y1 = y[i];
            }
            return y;
        }

        // K-weighting: a +4 dB shelf above about 1.7 kHz, then a high pass near 38 Hz.
        std::vector<double> KWeighted(const std::vector<double>& x)
        {
            // The first stage uses the standard high-shelf form: A is 10^(gain/40), s is
            // 2·√A·alpha, and alpha is sin(w)/(2Q).
            double w = 2.0 * M_PI * 1681.974450955533 / kRate;
            double alpha = std::sin(w) / (2.0 * 0.7071752369554196);
            const double a = std::pow(10.0, 3.999843853973347 / 40.0);
            const double c = std::cos(w);
            const double s = 2.0 * std::sqrt(a) * alpha;
            std::vector<double> shelved = Biquad(x, a * ((a + 1) + (a - 1) * c + s), -2 * a * ((a - 1) + (a + 1) * c),
                                                 a * ((a + 1) + (a - 1) * c - s), (a + 1) - (a - 1) * c + s,
                                                 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - s);
            // The second stage uses the standard second-order high-pass form, with its own Q in
            // alpha.
            w = 2.0 * M_PI * 38.13547087602444 / kRate;
            alpha = std::sin(w) / (2.0 * 0.5003270373238773);
            const double k = std::cos(w);
            return Biquad(shelved, (1 + k) / 2, -(1 + k), (1 + k) / 2, 1 + alpha, -2 * k, 1 - alpha);
        }

        // An in-place iterative Cooley–Tukey transform with the forward (e^-i) sign. It needs
        // a.size() to be a power of two, which both callers arrange.
        void Fft(std::vector<std::complex<double>>& a)
        {
            const std::size_t n = a.size();
            // This loop reorders the array into bit-reversed index order. For example, with n = 8,
            // i = 1 (001) pairs with j = 4 (100) and i = 3 (011) with j = 6 (110). The i < j test
            // swaps each pair only once.
            for (std::size_t i = 1, j = 0; i < n; ++i)
            {
                std::size_t bit = n >> 1;
                for (; j & bit; bit >>= 1)
                    j ^= bit;
                j ^= bit;
                if (i < j)
                    std::swap(a[i], a[j]);
            }
            // Butterflies over blocks of length 2, 4, … n; w steps through the twiddles
            // e^(-2πik/length) for the first half of each block.
            for (std::size_t length = 2; length <= n; length <<= 1)
            {
                const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / static_cast<double>(length));
                for (std::size_t i = 0; i < n; i += length)
                {
                    std::complex<double> w(1.0);
                    for (std::size_t k = 0; k < length / 2; ++k)
                    {
                        const std::complex<double> u = a[i + k];
                        const std::complex<double> v = a[i + k + length / 2] * w;
                        a[i + k] = u + v;
                        a[i + k + length / 2] = u - v;
                        w *= step;
                    }
                }
            }
        }

        // Magnitudes of the Hann-windowed frames [first, first + count), zero-padded to `size`.
        std::vector<double> Spectrum(const std::vector<double>& x, std::size_t first, std::size_t count,
                                     std::size_t size)
        {
            std::vector<std::complex<double>> a(size);
            // Stops at count, at the end of x, or at size, whichever comes first; the rest of a
            // stays zero as padding.
            for (std::size_t k = 0; k < count && first + k < x.size() && k < size; ++k)
            {
                // The Hann window spans count frames, not size, so padding does not stretch the
                // taper.
                const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(k) / static_cast<double>(count));
                a[k] = x[first + k] * window;
            }
            Fft(a);
            // Only the first size/2 bins are kept; bin k sits at k·kRate/size Hz.
            std::vector<double> magnitude(size / 2);
            for (std::size_t k = 0; k < size / 2; ++k)
                magnitude[k] = std::abs(a[k]);
            return magnitude;
        }

        std::string Text(const tinyxml2::XMLElement* parent, const char* name, const std::string& fallback = "")
        {
            const tinyxml2::XMLElement* child = parent->FirstChildElement(name);
            // Falls back when the child is missing or has no text, so an empty element reads as
            // the fallback.
            return child != nullptr && child->GetText() != nullptr ? child->GetText() : fallback;
        }

        double Number(const tinyxml2::XMLElement* parent, const char* name, double fallback)
        {
            const std::string text = Text(parent, name);
            // Text that is not a number parses as 0 through atof, not as the fallback.
            return text.empty() ? fallback : std::atof(text.c_str());
        }
    }

    std::string Path()
    {
        // The store location is a compile-time macro, so every test reads the store staged for
        // this build.
        return TANDOR_FACTORY_STORE;
    }

    std::vector<std::string> FilesUnder(const std::string& root, const std::string& suffix)
    {
        std::vector<std::string> files;
        Walk(root, "", suffix, files);
        // Sorting makes lists from separate folders and runs comparable with ==, since readdir
        // order is not fixed.
        std::sort(files.begin(), files.end());
        return files;
    }

    std::vector<double> Wave::Mono() const
    {
        // Sizes the output from the first channel; ReadWave makes every channel the same length.
        // An empty Wave gives an empty vector.
        std::vector<double> mono(Frames(), 0.0);
        for (const auto& channel : channels)
            for (std::size_t i = 0; i < mono.size(); ++i)
                mono[i] += channel[i] / static_cast<double>(channels.size());
        return mono;
    }

    bool ReadWave(const std::string& path, Wave& wave)
    {
        SF_INFO info {};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (file == nullptr)
            return false;
        std::vector<double> interleaved(static_cast<std::size_t>(info.frames * info.channels));
        // Reads every frame in one call into interleaved storage.
        const sf_count_t read = sf_readf_double(file, interleaved.data(), info.frames);
        sf_close(file);
        // A short read fails before wave is touched, so wave keeps its previous contents on any
        // failure.
        if (read != info.frames)
            return false;
        wave.rate = info.samplerate;
        wave.channels.assign(static_cast<std::size_t>(info.channels), std::vector<double>(static_cast<std::size_t>(info.frames)));
        for (sf_count_t i = 0; i < info.frames; ++i)
            for (int c = 0; c < info.channels; ++c)
                wave.channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
                    interleaved[static_cast<std::size_t>(i * info.channels + c)];
        return true;
    }

    double LoudestRmsDb(const std::vector<double>& x, double seconds, bool weighted)
    {
        const std::vector<double> signal = weighted ? KWeighted(x) : x;
        // The window length in frames is truncated; for example, 0.05 s gives 2205 frames.
        const std::size_t window = static_cast<std::size_t>(seconds * kRate);
        double running = 0.0;
        double loudest = 0.0;
        for (std::size_t i = 0; i < signal.size(); ++i)
        {
            // This is a sliding sum of squares: after the first window frames, each step adds the
            // newest square and drops the oldest.
            running += signal[i] * signal[i];
            if (i >= window)
                running -= signal[i - window] * signal[i - window];
            // The sum is divided by the full window length even while fewer frames have arrived,
            // so a signal shorter than the window is measured as its total energy spread over the
            // full window.
            loudest = std::max(loudest, running);
        }
        // The 1e-20 floor maps silence to -200 dB instead of -infinity. As an example, a
        // full-scale sine has mean square 0.5, which gives about -3.01 dB.
        return 10.0 * std::log10(std::max(loudest / static_cast<double>(window), 1e-20));
    }

    double CentroidHz(const std::vector<double>& x, std::size_t frames)
    {
        std::size_t size = 1;
        // Rounds up to the next power of two for the FFT: 2048 stays 2048 and 3000 becomes 4096.
        while (size < frames)
            size <<= 1;
        const std::vector<double> magnitude = Spectrum(x, 0, std::min(frames, x.size()), size);
        double weighted = 0.0;
        double total = 0.0;
        for (std::size_t k = 0; k < magnitude.size(); ++k)
        {
            weighted += magnitude[k] * static_cast<double>(k) * kRate / static_cast<double>(size);
            total += magnitude[k];
        }
        // The magnitude-weighted mean bin frequency; all-zero input gives 0 instead of dividing by
        // zero.
        return total > 0.0 ? weighted / total : 0.0;
    }

    double StrongestPeakHz(const std::vector<double>& x, std::size_t first, std::size_t count, double lowHz,
                           double highHz)
    {
        // 2^17 = 131072 bins of padding make the bin spacing about 0.336 Hz before interpolation.
        constexpr std::size_t kSize = 1 << 17;
        const std::vector<double> magnitude = Spectrum(x, first, count, kSize);
        const double binHz = kRate / static_cast<double>(kSize);
        std::size_t best = static_cast<std::size_t>(lowHz / binHz);
        // Searches from bin floor(lowHz/binHz) up to floor(highHz/binHz), that bin not included;
        // on a tie the lower bin is kept.
        for (std::size_t k = best; k < static_cast<std::size_t>(highHz / binHz); ++k)
            if (magnitude[k] > magnitude[best])
                best = k;
        // Parabolic interpolation on the log magnitudes around the peak.
        const double left = std::log(magnitude[best - 1] + 1e-30);
        const double centre = std::log(magnitude[best] + 1e-30);
        const double right = std::log(magnitude[best + 1] + 1e-30);
        // The vertex of the parabola through three log magnitudes; for a local maximum it falls
        // within half a bin of best.
        const double offset = 0.5 * (left - right) / (left - 2.0 * centre + right);
        return (static_cast<double>(best) + offset) * binHz;
    }

    bool ReadKit(const std::string& path, Kit& kit, std::string& error)
    {
        tinyxml2::XMLDocument document;
        // On a load failure, the error comes from XmlFile::Load.
        if (!XmlFile::Load(path, document, error))
            return false;
        const tinyxml2::XMLElement* root = document.FirstChildElement("drumkit_info");
        if (root == nullptr)
        {
            error = path + ": no drumkit_info";
            return false;
        }
        kit.name = Text(root, "name");
        // Missing or empty text counts as writable; any other text except exactly "true" reads as
        // read-only.
        kit.writable = Text(root, "writable", "true") == "true";
        const tinyxml2::XMLElement* list = root->FirstChildElement("instrumentList");
        // Without an instrumentList the kit reads with no pads and still succeeds.
        for (const tinyxml2::XMLElement* instrument = list != nullptr ? list->FirstChildElement("instrument") : nullptr;
             instrument != nullptr; instrument = instrument->NextSiblingElement("instrument"))
        {
            Pad pad;
            pad.id = static_cast<int>(Number(instrument, "id", -1));
            pad.name = Text(instrument, "name");
            pad.volume = Number(instrument, "volume", 1.0);
            pad.gain = Number(instrument, "gain", 1.0);
            pad.muteGroup = static_cast<int>(Number(instrument, "muteGroup", -1));
            for (const tinyxml2::XMLElement* element = instrument->FirstChildElement("layer"); element != nullptr;
                 element = element->NextSiblingElement("layer"))
            {
                Layer layer;
                layer.min = Number(element, "min", 0.0);
                layer.max = Number(element, "max", 1.0);
                layer.gain = Number(element, "gain", 1.0);
                layer.pitch = Number(element, "pitch", 0.0);
                // A layer without SampleFile keeps an empty path and an empty filesystem id.
                if (const tinyxml2::XMLElement* file = element->FirstChildElement("SampleFile"))
                {
                    if (const tinyxml2::XMLElement* store = file->FirstChildElement("Filesystem"))
                        layer.filesystemId = Text(store, "FilesystemId");
                    layer.path = Text(file, "FilePath");
                }
                pad.layers.push_back(layer);
            }
            // Pads are appended in document order to whatever kit.pads already holds, so callers
            // pass a fresh Kit.
            kit.pads.push_back(pad);
        }
        return true;
    }
}

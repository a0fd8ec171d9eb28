/*
 * Synthesises the sounds from arithmetic and seeded noise and compresses them to Ogg Vorbis in
 * memory. A table in BakeSounds pairs each path with a recipe; a recipe fills a mono buffer,
 * usually through Make, then filters, fades and levels it. BakeSounds runs the recipes in table
 * order, attaches loop comments to the looping ones and passes each buffer to EncodeVorbis.
 * Recipes share no state: those that need noise build their own generators from fixed seeds, so
 * adding one leaves the samples of the others unchanged.
 */
#include "bake/sound_baker.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace Bake {

namespace {

constexpr double kTau = 6.283185307179586;

// A xorshift generator: each number depends only on the seed and on how many were drawn before, so
// adding or moving a draw changes all that follow.
class CRandom {
public:
    // The added 1 gives seed 0 a usable state; a state of zero would stay zero for ever.
    explicit CRandom(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    double Next()  // uniform in [0, 1)
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        // Keeps the top 53 bits and divides by 2^53, which a double holds exactly, so the result
        // never rounds up to 1.
        return static_cast<double>(m_state >> 11) / 9007199254740992.0;
    }
    double Signed() { return Next() * 2.0 - 1.0; }

private:
    uint64_t m_state;
};

using Samples = std::vector<float>;

Samples Silence(double seconds)
{
    return Samples(static_cast<size_t>(seconds * kSoundRate), 0.0f);
}

// A one-pole low-pass, enough to turn white noise into rumble or hiss.
void LowPass(Samples& s, double cutoff)
{
    // The share of the gap to the input that each sample closes: at 900 Hz it is about 0.12.
    const double a = 1.0 - std::exp(-kTau * cutoff / kSoundRate);
    double y = 0.0;
    for (float& v : s) {
        y += a * (v - y);
        v = static_cast<float>(y);
    }
}

void HighPass(Samples& s, double cutoff)
{
    // LowPass works in place, so it runs on a copy; subtracting that copy leaves what lies above
    // the cutoff.
    Samples low = s;
    LowPass(low, cutoff);
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] -= low[i];
    }
}

// Linear ramps that bring the first and last samples to exactly zero. A length of zero leaves that
// end alone, and in a buffer shorter than both ramps they overlap and multiply.
void Fade(Samples& s, double inSeconds, double outSeconds)
{
    const size_t in = static_cast<size_t>(inSeconds * kSoundRate);
    const size_t out = static_cast<size_t>(outSeconds * kSoundRate);
    for (size_t i = 0; i < in && i < s.size(); ++i) {
        s[i] *= static_cast<float>(i) / static_cast<float>(in);
    }
    for (size_t i = 0; i < out && i < s.size(); ++i) {
        s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
    }
}

// Scales up or down so the largest sample reaches the given peak. Filters and fades change the
// level, so this belongs after them; pure silence is left alone to avoid dividing by zero.
void Normalise(Samples& s, double peak)
{
    float largest = 0.0f;
    for (float v : s) {
        largest = std::max(largest, std::abs(v));
    }
    if (largest > 0.0f) {
        for (float& v : s) {
            v = static_cast<float>(v / largest * peak);
        }
    }
}

// Calls f exactly once per sample in rising order. Recipes depend on this, because their lambdas
// advance random generators and phases captured by reference.
Samples Make(double seconds, const std::function<double(double t, size_t i)>& f)
{
    Samples s = Silence(seconds);
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<float>(f(static_cast<double>(i) / kSoundRate, i));
    }
    return s;
}

Samples Click(double pitch, uint64_t seed)
{
    CRandom random(seed);
    Samples s = Make(0.06, [&](double t, size_t) {
        return (random.Signed() * 0.6 + std::sin(kTau * pitch * t)) * std::exp(-t * 90.0);
    });
    Fade(s, 0.0005, 0.005);
    Normalise(s, 0.7);
    return s;
}

Samples Splash()
{
    // No Fade is needed: the envelope rises for 0.8 s, holds until 1.6 s and reaches zero at 2.6
    // s, the length of the buffer.
    Samples s = Make(2.6, [](double t, size_t) {
        // A rising fifth over a low root, swelling in and fading out.
        const double env = std::min(1.0, t / 0.8) * std::max(0.0, 1.0 - std::max(0.0, t - 1.6) / 1.0);
        // Stops growing at 1.02 after one second, so the tones settle 2% above their nominal pitch
        // without a jump in phase.
        const double glide = 1.0 + 0.02 * std::min(t, 1.0);
        return env * (0.5 * std::sin(kTau * 110.0 * glide * t) + 0.3 * std::sin(kTau * 165.0 * glide * t) +
                      0.2 * std::sin(kTau * 220.0 * glide * t) + 0.12 * std::sin(kTau * 330.0 * glide * t) *
                      (0.5 + 0.5 * std::sin(kTau * 3.0 * t)));
    });
    Normalise(s, 0.7);
    return s;
}

Samples Invalid()
{
    // Two square-wave beeps of 0.18 s, the second lower, with 0.04 s of silence between them.
    Samples s = Make(0.42, [](double t, size_t) {
        const bool second = t >= 0.22;
        const double local = second ? t - 0.22 : t;
        // Without this exit the closing ramp below would turn negative in the gap and the tone
        // would come back inverted.
        if (local > 0.18) {
            return 0.0;
        }
        const double f = second ? 196.0 : 247.0;
        const double square = std::sin(kTau * f * t) > 0 ? 1.0 : -1.0;
        // Both ramps last 5 ms, since 0.005 * 200 = 1.
        return square * 0.4 * std::min(1.0, local * 200.0) * std::min(1.0, (0.18 - local) * 200.0);
    });
    LowPass(s, 2500.0);
    Normalise(s, 0.4);
    return s;
}

Samples WoodHit()
{
    CRandom random(7);
    // The noise is made first as its own buffer so that the low-pass dulls it without touching the
    // tone added later.
    Samples noise = Make(0.3, [&](double t, size_t) { return random.Signed() * std::exp(-t * 40.0); });
    LowPass(noise, 1800.0);
    Samples s = Make(0.3, [&](double t, size_t i) {
        // The factor inside the sine bends the pitch down: the true frequency is 170 * (1 - t),
        // from 170 Hz to 119 Hz at 0.3 s.
        return noise[i] * 1.5 + std::sin(kTau * 170.0 * t * (1.0 - t * 0.5)) * std::exp(-t * 22.0);
    });
    Fade(s, 0.001, 0.02);
    Normalise(s, 0.8);
    return s;
}

Samples Breaking()
{
    CRandom random(11);
    Samples s = Make(1.0, [&](double t, size_t) {
        // Grinding: noise chopped by a fast irregular gate.
        const double gate = 0.5 + 0.5 * std::sin(kTau * 23.0 * t + 3.0 * std::sin(kTau * 3.0 * t));
        // The gate runs from 0 to 1 and squaring it shortens the loud part; the volume stays
        // between 0.3 and 1, so the noise never stops entirely.
        return random.Signed() * (0.3 + 0.7 * gate * gate);
    });
    LowPass(s, 3000.0);
    HighPass(s, 200.0);
    Fade(s, 0.01, 0.05);
    Normalise(s, 0.6);
    return s;
}

Samples Pickup()
{
    Samples s = Make(0.16, [](double t, size_t) {
        // Because f is multiplied by t again, the pitch heard climbs twice as fast as this line
        // suggests: 600 + 8000 * t, reaching 1880 Hz at 0.16 s.
        const double f = 600.0 + 4000.0 * t;
        return std::sin(kTau * f * t) * std::exp(-t * 12.0);
    });
    Fade(s, 0.002, 0.02);
    Normalise(s, 0.6);
    return s;
}

Samples Explosion()
{
    CRandom random(13);
    Samples noise = Make(1.6, [&](double t, size_t) { return random.Signed() * std::exp(-t * 3.0); });
    LowPass(noise, 700.0);
    Samples s = Make(1.6, [&](double t, size_t i) {
        // The 48 Hz boom dies away faster than the noise, so the end of the sound is mainly
        // rumble.
        return noise[i] * 2.0 + std::sin(kTau * 48.0 * t) * std::exp(-t * 5.0);
    });
    Fade(s, 0.002, 0.2);
    Normalise(s, 0.9);
    return s;
}

Samples Flame()
{
    CRandom random(17);
    CRandom crackle(18);
    Samples s = Make(1.3, [&](double t, size_t) {
        const double roar = random.Signed() * 0.4;
        // A chance of 0.0007 per sample gives about 31 pops a second. Each lasts one sample until
        // the low-pass below spreads it out.
        const double pop = crackle.Next() > 0.9993 ? 1.0 : 0.0;
        return (roar + pop) * std::min(1.0, t * 8.0) * std::exp(-t * 1.5);
    });
    LowPass(s, 2200.0);
    Fade(s, 0.005, 0.2);
    Normalise(s, 0.7);
    return s;
}

// A buzz of whole cycles over the loop, so the loop joins without a click.
Samples Buzz(double seconds, double fundamental, double hiss, uint64_t seed)
{
    CRandom random(seed);
    Samples noise = Make(seconds, [&](double, size_t) { return random.Signed(); });
    LowPass(noise, 4000.0);
    Samples s = Make(seconds, [&](double t, size_t i) {
        double v = 0.0;
        for (int h = 1; h <= 8; ++h) {
            // Eight harmonics, each weaker in proportion to its number, approximate a sawtooth.
            v += std::sin(kTau * fundamental * h * t) / h;
        }
        // The volume swells exactly twice per buffer whatever its length, so it also ends where it
        // began.
        return v * (0.8 + 0.2 * std::sin(kTau * 2.0 / seconds * t)) + noise[i] * hiss;
    });
    Normalise(s, 0.5);
    return s;
}

Samples Chaos()
{
    CRandom random(23);
    double phase = 0.0;
    double frequency = 90.0;
    Samples s = Make(3.0, [&](double t, size_t i) {
        // True at i = 0 as well, so the starting frequency above is replaced before it is used.
        if (i % 2205 == 0) {
            frequency = 60.0 + random.Next() * 400.0;  // a new pitch every 50 ms
        }
        // Adding up the phase keeps the wave continuous when the pitch changes; computing it from
        // t would make it jump.
        phase += kTau * frequency / kSoundRate;
        const double grind = std::sin(phase) > 0.3 ? 1.0 : -0.6;
        return grind * 0.3 + random.Signed() * 0.3 * (0.5 + 0.5 * std::sin(kTau * 7.0 * t));
    });
    LowPass(s, 3500.0);
    // Both ends reach zero, so the loop repeats through a 20 ms dip instead of a step.
    Fade(s, 0.01, 0.01);
    Normalise(s, 0.5);
    return s;
}

Samples SourceHum()
{
    // Every frequency here is a whole number of hertz, so each completes whole cycles in 3 s (80
    // Hz makes 240) and the loop joins without a fade.
    Samples s = Make(3.0, [](double t, size_t) {
        const double tremolo = 0.6 + 0.4 * std::sin(kTau * 1.0 * t);
        return 0.5 * std::sin(kTau * 80.0 * t) + 0.2 * std::sin(kTau * 160.0 * t) +
               tremolo * (0.15 * std::sin(kTau * 440.0 * t) + 0.1 * std::sin(kTau * 660.0 * t));
    });
    Normalise(s, 0.5);
    return s;
}

Samples PinkNoise()
{
    CRandom random(29);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    Samples s = Make(3.0, [&](double, size_t) {
        const double white = random.Signed();
        // Each line is a filter with a different memory; their sum weakens the noise towards high
        // frequencies, which turns white into pink.
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
        // Set after the sum on purpose of order: the sum must use the value from the previous
        // sample.
        b6 = white * 0.115926;
        return pink;
    });
    Normalise(s, 0.5);
    return s;
}

Samples Insects()
{
    CRandom random(31);
    Samples bed = Make(8.0, [&](double, size_t) { return random.Signed() * 0.05; });
    HighPass(bed, 3000.0);
    // Returned without Normalise, so the factors below alone set the loudness.
    return Make(8.0, [&](double t, size_t i) {
        // Two crickets with their own chirp rhythms, and a soft hiss of distant ones.
        auto cricket = [t](double rate, double pitch, double offset) {
            // Position within the chirp cycle, from 0 to 1. Over 8 s the rates give 16 and 12
            // whole cycles, so the rhythm survives the loop.
            const double cycle = std::fmod(t * rate + offset, 1.0);
            // Three sine periods fit in the first 30% of a cycle; only their positive halves are
            // kept below, making three pulses per chirp.
            const double pulse = cycle < 0.3 ? std::sin(kTau * cycle / 0.3 * 3.0) : 0.0;
            return std::max(0.0, pulse) * std::sin(kTau * pitch * t);
        };
        return 0.3 * cricket(2.0, 4400.0, 0.0) + 0.2 * cricket(1.5, 5100.0, 0.4) + bed[i];
    });
}

Samples Stream(uint64_t seed)
{
    CRandom random(seed);
    Samples s = Make(3.0, [&](double, size_t) { return random.Signed(); });
    // The seed also picks the tone: 42 gives 900 Hz, 43 gives 1200 Hz and 41 gives 1500 Hz.
    LowPass(s, 900.0 + static_cast<double>(seed % 3) * 300.0);
    CRandom bubbles(seed + 100);
    double phase = 0.0;
    double frequency = 0.0;
    double level = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        // About 13 bubbles start each second; a new one replaces whatever is left of the last.
        if (bubbles.Next() > 0.9997) {
            frequency = 300.0 + bubbles.Next() * 700.0;
            level = 0.4;
        }
        // Per sample, the pitch creeps up while the level halves roughly every 990 samples, or 22
        // ms.
        frequency *= 1.00002;
        level *= 0.9993;
        phase += kTau * frequency / kSoundRate;
        s[i] = static_cast<float>(s[i] * 3.0 + std::sin(phase) * level);
    }
    Fade(s, 0.01, 0.01);
    Normalise(s, 0.5);
    return s;
}

Samples WaterSplash(uint64_t seed)
{
    CRandom random(seed);
    Samples s = Make(0.6, [&](double t, size_t) { return random.Signed() * std::exp(-t * 9.0); });
    // The two filters leave a band of roughly 400 to 5000 Hz; variants differ only in their noise.
    HighPass(s, 400.0);
    LowPass(s, 5000.0);
    Fade(s, 0.003, 0.05);
    Normalise(s, 0.7);
    return s;
}

Samples WaterEnter(uint64_t seed)
{
    CRandom random(seed);
    Samples noise = Make(0.8, [&](double t, size_t) { return random.Signed() * std::exp(-t * 5.0); });
    LowPass(noise, 600.0);
    double phase = 0.0;
    Samples s = Make(0.8, [&](double t, size_t i) {
        // Accumulated per sample, so this is the true pitch: 500 Hz at the start, 220 Hz at 0.8 s.
        phase += kTau * (500.0 - 350.0 * t) / kSoundRate;  // the plunge falls in pitch
        return noise[i] * 2.0 + std::sin(phase) * 0.3 * std::exp(-t * 6.0);
    });
    Fade(s, 0.003, 0.1);
    Normalise(s, 0.7);
    return s;
}

}  // namespace

std::vector<std::string> LoopComments(int32_t start, int32_t end)
{
    std::string range(8, '\0');
    for (int b = 0; b < 4; ++b) {
        // Start fills bytes 0 to 3 and end bytes 4 to 7, lowest byte first: an end of 88200
        // (0x15888) is stored as 88 58 01 00.
        range[b] = static_cast<char>(static_cast<uint32_t>(start) >> (8 * b));
        range[4 + b] = static_cast<char>(static_cast<uint32_t>(end) >> (8 * b));
    }
    // The explicit length of 9 takes in the literal's terminating zero, which the plain conversion
    // would drop.
    return {std::string("VevuVuRe", 9), range};
}

// Appends to out without clearing it. The only failure comes before anything is written, so a
// false result leaves out as it was.
bool EncodeVorbis(std::span<const float> samples, int channels, int rate, std::span<const std::string> comments,
                  uint32_t serial, std::vector<uint8_t>& out)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // The channel check comes first and also protects the division by channels further down.
    if (channels < 1 || vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    // The comment block is laid out by hand: the loop comment holds a zero byte and binary numbers, which the
    // string-based comment helpers cannot carry.
    std::vector<std::vector<char>> texts;
    std::vector<char*> pointers;
    std::vector<int> lengths;
    for (const std::string& text : comments) {
        texts.emplace_back(text.begin(), text.end());
        // The extra zero is not counted in the length, so the stored comment keeps its exact
        // bytes.
        texts.back().push_back('\0');
        lengths.push_back(static_cast<int>(text.size()));
    }
    for (std::vector<char>& text : texts) {
        pointers.push_back(text.data());
    }
    char vendor[] = "Orrivane asset baker";
    vorbis_comment comment;
    // Zeroing leaves a valid empty list when there are no comments. The struct only borrows the
    // local buffers, so it must not go to the library's clear function.
    std::memset(&comment, 0, sizeof(comment));
    comment.vendor = vendor;
    if (!texts.empty()) {
        comment.user_comments = pointers.data();
        comment.comment_lengths = lengths.data();
        comment.comments = static_cast<int>(texts.size());
    }

    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, static_cast<int>(serial));
    ogg_packet header;
    ogg_packet commentPacket;
    ogg_packet codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    auto emit = [&out](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    // Flushing pushes the three headers out at once, so that audio starts on a fresh page as Ogg
    // Vorbis requires.
    while (ogg_stream_flush(&stream, &page) != 0) {
        emit(page);
    }
    // Samples that do not fill a whole frame at the end are dropped.
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    size_t at = 0;
    bool done = false;
    while (!done) {
        const size_t chunk = std::min<size_t>(4096, frames - at);
        if (chunk == 0) {
            // Writing zero samples tells the encoder that the input has ended; it then marks the
            // last packet, which ends the outer loop.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
            for (size_t i = 0; i < chunk; ++i) {
                for (int c = 0; c < channels; ++c) {
                    // Splits interleaved input into one buffer per channel: in stereo, frame 5 of
                    // channel 1 is sample 11.
                    buffer[c][i] = samples[(at + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
                }
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));
            at += chunk;
        }
        // A chunk may complete no block or several, so everything ready is drained before more
        // input goes in.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    emit(page);
                    if (ogg_page_eos(&page) != 0) {
                        done = true;
                    }
                }
            }
        }
    }
    // Cleared in reverse order of setup, because the block refers to the analysis state and that
    // state to info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_info_clear(&info);
    return true;
}

// Stops at the first failure, leaving the sounds already encoded in the list; pError must point to
// a string.
bool BakeSounds(std::vector<SoundFile>& sounds, std::string* pError)
{
    struct Recipe {
        const char* path;
        std::function<Samples()> make;
        bool loops;
    };
    const Recipe recipes[] = {
        {"Interface/key_click_005.ogg", [] { return Click(2000.0, 1); }, false},
        {"Interface/key_click_004.ogg", [] { return Click(3100.0, 2); }, false},
        {"Interface/splashscreen.ogg", Splash, false},
        {"Interface/invalid_parameters_000.ogg", Invalid, false},
        {"Effects/HitSounds/Wood_Hit_0.ogg", WoodHit, false},
        {"Effects/Breaking/BlockBreaking000.ogg", Breaking, false},
        {"Effects/PickupSounds/Basic_Pickup_0.ogg", Pickup, false},
        {"Effects/Death/Explosion000.ogg", Explosion, false},
        {"Effects/Death/Flame000.ogg", Flame, false},
        {"Ambience/ElectricBuzzDeep000.ogg", [] { return Buzz(2.0, 50.0, 0.05, 3); }, true},
        {"Ambience/ElectricBuzzMid001.ogg", [] { return Buzz(2.0, 120.0, 0.1, 4); }, true},
        {"Ambience/MachineNoiseChaos000.ogg", Chaos, true},
        {"Ambience/SourceAmbience000.ogg", SourceHum, true},
        {"Ambience/Noise/NoisePink000.ogg", PinkNoise, true},
        {"Ambience/Exteriors/NightForestInsects000.ogg", Insects, true},
        {"Ambience/Water/WaterStream000.ogg", [] { return Stream(41); }, true},
        {"Ambience/Water/WaterStream001.ogg", [] { return Stream(42); }, true},
        {"Ambience/Water/WaterStream002.ogg", [] { return Stream(43); }, true},
        {"Effects/Water/WaterSplash000.ogg", [] { return WaterSplash(51); }, false},
        {"Effects/Water/WaterSplash001.ogg", [] { return WaterSplash(52); }, false},
        {"Effects/Water/WaterEnter000.ogg", [] { return WaterEnter(61); }, false},
        {"Effects/Water/WaterEnter001.ogg", [] { return WaterEnter(62); }, false},
    };
    sounds.clear();
    // Goes up by one per file, so inserting a recipe changes the serial, and thus the bytes, of
    // every file after it.
    uint32_t serial = 0x4F525256;  // "ORRV"
    for (const Recipe& recipe : recipes) {
        SoundFile file;
        file.path = recipe.path;
        file.loops = recipe.loops;
        const Samples samples = recipe.make();
        // The recipes are mono, so the sample count is also the frame count and the loop spans the
        // whole sound.
        const std::vector<std::string> comments =
            recipe.loops ? LoopComments(0, static_cast<int32_t>(samples.size())) : std::vector<std::string>{};
        if (!EncodeVorbis(samples, 1, kSoundRate, comments, serial++, file.ogg)) {
            *pError = std::string("the Vorbis encoder refused ") + recipe.path;
            return false;
        }
        sounds.push_back(std::move(file));
    }
    return true;
}

}  // namespace Bake

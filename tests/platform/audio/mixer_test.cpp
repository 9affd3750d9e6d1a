// The mixer beneath both sound front ends: WAV header checks, interpolation
// when resampling, group pause, rate changes and slides.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/audio/audio_test_util.h"
#include "platform/common/platform_internal.h"
#include "platform/mixer/pcm_source.h"

namespace mx = platform::mixer;
using audiotest::AdvanceMs;

namespace {

// Fields of a generated WAV header; the defaults make a valid mono 16-bit 22,050 Hz file of four
// frames. dataSize is what the header declares and dataPresent is how many bytes are really
// written, so the two can disagree.
struct WavFields {
    uint16_t format = 1, channels = 1;
    uint32_t rate = 22050;
    uint16_t blockAlign = 2, bits = 16;
    uint32_t fmtSize = 16;
    uint32_t dataSize = 8;  // as declared
    size_t dataPresent = 8;
    bool withFormat = true, withData = true;
};

std::vector<uint8_t> MakeWav(const WavFields& w, const std::vector<int16_t>& samples = {}) {
    std::vector<uint8_t> b;
    // Writes v as n little-endian bytes, as RIFF requires.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size is left at 0; the default header still decodes with it.
    put(0, 4);
    tag("WAVE");
    tag("LIST");  // an unrelated chunk first, of odd size (padded)
    // 3 bytes of content plus one pad byte, written as four zeros, keep the next chunk on an even
    // offset.
    put(3, 4);
    put(0, 4);
    if (w.withFormat) {
        tag("fmt ");
        // The 16 field bytes follow whatever size is declared, so a declared 12 is short of what
        // is written; sizes above 16 are filled with zeros.
        put(w.fmtSize, 4);
        put(w.format, 2);
        put(w.channels, 2);
        put(w.rate, 4);
        // Byte rate: rate × blockAlign, as in any PCM header.
        put(w.rate * w.blockAlign, 4);
        put(w.blockAlign, 2);
        put(w.bits, 2);
        for (uint32_t i = 16; i < w.fmtSize; ++i) b.push_back(0);
    }
    if (w.withData) {
        tag("data");
        put(w.dataSize, 4);
        // Each sample goes low byte first; bytes past the given samples are zeros.
        for (size_t i = 0; i < w.dataPresent; ++i)
            b.push_back(i / 2 < samples.size() ? uint8_t(uint16_t(samples[i / 2]) >> (8 * (i & 1))) : 0);
    }
    return b;
}

std::unique_ptr<mx::PcmSource> Decode(const std::vector<uint8_t>& bytes, std::string* error = nullptr) {
    // No file kind is given, so the decoder must recognise a WAV from its bytes.
    return mx::OpenDecoder(std::make_shared<const std::vector<uint8_t>>(bytes), mx::FileKind::Unknown, error);
}

TEST(WavHeader, MalformedHeadersAreRefused) {
    struct Case {
        const char* what;
        WavFields w;
    };
    std::vector<Case> cases;
    // Each case starts from the valid defaults and breaks one thing only.
    auto add = [&](const char* what, auto change) {
        WavFields w;
        change(w);
        cases.push_back({what, w});
    };
    add("data runs past the end", [](WavFields& w) { w.dataSize = 9000; });
    // A size that would wrap a 32-bit offset.
    add("data size near 4 GiB", [](WavFields& w) { w.dataSize = 0xFFFFFFF0u; });
    add("format chunk too short", [](WavFields& w) { w.fmtSize = 12; });
    add("no format chunk", [](WavFields& w) { w.withFormat = false; });
    add("no data chunk", [](WavFields& w) { w.withData = false; });
    add("compressed format", [](WavFields& w) { w.format = 2; });
    // blockAlign agrees with the channel count, so the count alone is refused.
    add("three channels", [](WavFields& w) { w.channels = 3, w.blockAlign = 6; });
    add("24-bit", [](WavFields& w) { w.bits = 24, w.blockAlign = 3; });
    add("block align disagrees", [](WavFields& w) { w.blockAlign = 4; });
    add("rate zero", [](WavFields& w) { w.rate = 0; });
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Decode(MakeWav(c.w), &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // Cut anywhere inside the header: refused, never read past the end.
    const std::vector<uint8_t> good = MakeWav(WavFields());
    ASSERT_TRUE(Decode(good));
    // The default file is 64 bytes and its data header ends at byte 56; every cut from 0 to 55
    // leaves that header incomplete.
    for (size_t cut = 0; cut < good.size() - 8; ++cut) {
        EXPECT_FALSE(Decode(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)))) << cut;
    }
}

TEST(WavHeader, OddDataKeepsWholeFramesOnly) {
    WavFields w;
    w.dataSize = w.dataPresent = 7;  // three frames and a stray byte
    auto source = Decode(MakeWav(w, {1, 2, 3}));
    ASSERT_TRUE(source);
    // Seven bytes give three whole two-byte frames; the stray byte is dropped.
    EXPECT_EQ(source->LengthFrames(), 3);
    int16_t out[8];
    // Asking for 8 returns the 3 there are, then 0 at the end.
    EXPECT_EQ(source->Read(out, 8), 3);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(source->Read(out, 8), 0);
}

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetHeadless(true);
        // Each test holds one open; TearDown releases it.
        ASSERT_TRUE(mx::Open());
    }
    void TearDown() override { mx::Close(); }

    // A voice over a mono 16-bit buffer.
    static mx::VoicePtr VoiceOf(std::vector<int16_t> samples, int rate, mx::Group group) {
        auto buffer = std::make_shared<mx::PcmBuffer>();
        buffer->channels = 1;
        buffer->sampleRate = rate;
        buffer->samples = std::move(samples);
        // The group decides which group pause reaches the voice.
        return mx::CreateVoice(mx::MakeBufferSource(buffer), group);
    }
    static std::vector<int16_t> Left(const std::vector<int16_t>& stereo) {
        std::vector<int16_t> out;
        // The capture is interleaved left, right, so even indexes are the left side.
        for (size_t i = 0; i < stereo.size(); i += 2) out.push_back(stereo[i]);
        return out;
    }
};

TEST_F(MixerTest, HalfRateSourceIsInterpolatedBetweenItsFrames) {
    auto voice = VoiceOf({0, 1000, 2000, 3000, 4000}, 22050, mx::kGroupAudiere);
    mx::StartCapture();
    voice->Play();
    // A 22,050 Hz source on the 44,100 Hz device: every second device frame falls halfway between
    // two source frames and gets their mean. After the last frame 4,000 is held once, then the
    // voice has ended and the output is 0.
    AdvanceMs(1);  // 44 device frames
    const std::vector<int16_t> left = Left(mx::TakeCapture());
    const std::vector<int16_t> expected = {0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4000, 0};
    ASSERT_GE(left.size(), expected.size());
    EXPECT_EQ(std::vector<int16_t>(left.begin(), left.begin() + 11), expected);
    EXPECT_FALSE(voice->IsPlaying());
}

TEST_F(MixerTest, PausedGroupHoldsItsVoicesWhileOthersPlay) {
    auto lib = VoiceOf(std::vector<int16_t>(44100, 100), 44100, mx::kGroupSoundLib);
    auto other = VoiceOf(std::vector<int16_t>(44100, 100), 44100, mx::kGroupAudiere);
    lib->Play();
    other->Play();
    AdvanceMs(100);
    mx::SetGroupPaused(mx::kGroupSoundLib, true);
    AdvanceMs(100);
    // Pausing a group holds its voices: lib stays playing at 4,410 while other reaches 8,820, two
    // 100 ms steps at 44,100.
    EXPECT_TRUE(lib->IsPlaying());
    EXPECT_EQ(lib->GetPosition(), 4410);
    EXPECT_EQ(other->GetPosition(), 8820);
    mx::SetGroupPaused(mx::kGroupSoundLib, false);
    AdvanceMs(100);
    EXPECT_EQ(lib->GetPosition(), 8820);
}

TEST_F(MixerTest, RateAndSlidesFollowTheClock) {
    auto voice = VoiceOf(std::vector<int16_t>(88200, 1000), 44100, mx::kGroupSoundLib);
    voice->SetRate(22050);
    voice->Play();
    AdvanceMs(100);
    // Rate 22,050 on a 44,100 Hz buffer: 100 ms moves 2,205 frames.
    EXPECT_EQ(voice->GetPosition(), 2205);

    mx::Voice::SlideTargets to;
    to.volume = true;
    to.volumeTo = 0.0f;
    to.pan = true;
    to.panTo = 1.0f;
    voice->Slide(to, 200);
    AdvanceMs(100);
    EXPECT_TRUE(voice->IsSliding());
    // Halfway through the 200 ms slide, volume has gone from 1 to 0.5 and pan from 0 to 0.5.
    EXPECT_NEAR(voice->GetVolume(), 0.5f, 0.001f);
    EXPECT_NEAR(voice->GetPan(), 0.5f, 0.001f);
    AdvanceMs(100);
    EXPECT_FALSE(voice->IsSliding());
    EXPECT_EQ(voice->GetVolume(), 0.0f);
    EXPECT_EQ(voice->GetPan(), 1.0f);

    to = mx::Voice::SlideTargets();
    to.rate = true;
    to.rateTo = 44100;
    voice->Slide(to, 0);  // at once
    EXPECT_EQ(voice->GetRate(), 44100);
}

TEST_F(MixerTest, ClosingTheLastOpenStopsEveryVoice) {
    auto voice = VoiceOf(std::vector<int16_t>(44100, 1), 44100, mx::kGroupAudiere);
    ASSERT_TRUE(mx::Open());  // a second holder
    voice->Play();
    // Open and Close are counted: after one Close a holder remains and the voice plays on; only
    // the last Close stops it.
    mx::Close();
    EXPECT_TRUE(voice->IsPlaying());
    mx::Close();
    EXPECT_FALSE(voice->IsPlaying());
    ASSERT_TRUE(mx::Open());  // for TearDown
}

}  // namespace

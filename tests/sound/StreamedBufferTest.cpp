// The engine's buffers on the mixer, mixed into memory and polled by hand: segment sizes, a
// long sound streamed through its ring to its end and then silence, a looping one read
// circularly over its end, pause and resume, and an underrun after a stall.

#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/services/CFFlags.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "sound/SoundContext.h"
#include "sound/device/DirectSound.h"
#include "sound/engine/XalDirectSound.h"
#include "sound/stream/SoundStream.h"

namespace {

// 16-bit samples whose value tells the frame they belong to: 1 + frame % 20000.
int16_t SampleOf(uint64_t frame) { return int16_t(1 + frame % 20000); }

// Each byte is worked out from its absolute position, so a read may start on an odd byte or split
// a frame and still give the same ramp. Read does not look at DataLength: neither the zeros after
// a one-shot's end nor a loop's return to frame 0 come from here.
class TRampCursor : public TXalSoundStreamCursor {
    XAL_CLASS(TRampCursor, TXalSoundStreamCursor)
public:
    void Read(void* destination, uint32_t count) override {
        auto* out = static_cast<uint8_t*>(destination);
        // Dividing by the frame size gives every channel of a frame the same value: in stereo,
        // bytes 4 to 7 are all frame 1 and carry 2.
        const uint32_t align = Stream->Format.BlockAlign;
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t byte = Position + i;
            const int16_t s = SampleOf(byte / align);
            // Low byte first, as 16-bit PCM is stored. Frame 300 has the value 301, 0x012D,
            // written as 0x2D and then 0x01.
            out[i] = uint8_t((byte % 2) ? uint16_t(s) >> 8 : uint16_t(s) & 0xFF);
        }
        Position += count;
    }
};

class TRampStream : public TXalSoundStream {
    XAL_CLASS(TRampStream, TXalSoundStream)
public:
    // Must run before the buffer is created from the stream. For 44.1 kHz stereo it gives a
    // BlockAlign of 4 and 176400 bytes a second.
    void Set(uint16_t channels, uint32_t rate, uint32_t bytes) {
        Format.FormatTag = 1;
        Format.Channels = channels;
        Format.SamplesPerSec = rate;
        Format.BitsPerSample = 16;
        Format.BlockAlign = uint16_t(channels * 2);
        Format.AvgBytesPerSec = rate * Format.BlockAlign;
        DataLength = bytes;
    }
    // The cursor's Read takes its frame size from Stream->Format, so the stream has to outlive the
    // cursors it hands out.
    TXalSoundStreamCursor* CreateCursor() override {
        auto* c = XalNew<TRampCursor>();
        c->Create(this);
        return c;
    }
};

}  // namespace

XAL_IMPLEMENT_CLASS(TRampCursor)
XAL_IMPLEMENT_CLASS(TRampStream)

namespace {

class StreamedBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Flags is set only when this fixture made the object, so TearDown leaves flags that were
        // already there alone. The next line needs CFFlags() to be non-null either way.
        Flags = CFFlags() ? nullptr : XalNew<TCFFlags>();
        CFFlags()->FSoundOn = true;
        CreateDirectSoundLists();
        // The stub reports success and opens nothing; the tests pull the sound themselves through
        // Mix in Run.
        SoundImports().OpenOutput = [](TDirectSound&, std::string&) { return true; };
        Device = XalNew<TXalDirectSound>();
        Device->Initialize(nullptr);
        ASSERT_NE(Device->GetDirectSound(), nullptr);
        Stream = XalNew<TRampStream>();
        platform::SetDebugOutputOn(true);
        // The sink is a plain function that can capture nothing, so the list of messages reaches
        // it through the context pointer.
        platform::SetDebugSink(
            [](std::string_view, std::string_view text, void* ctx) {
                static_cast<std::vector<std::string>*>(ctx)->emplace_back(text);
            },
            &Messages);
    }
    void TearDown() override {
        // The sink goes first, because it holds a pointer into this fixture. The buffer is then
        // freed ahead of the stream it reads and the device that made it.
        platform::SetDebugSink(nullptr, nullptr);
        platform::SetDebugOutputOn(false);
        XalFreeAndNil(Buffer);
        XalFreeAndNil(Stream);
        XalFreeAndNil(Device);
        XalFree(SoundContext().NotifyHandler);
        SoundImports().OpenOutput = nullptr;
        XalFreeAndNil(Flags);
    }
    // The one Stream is set anew on each call, so an earlier buffer has to be freed first. The
    // result is null for data shorter than a frame; otherwise the caller keeps it in Buffer, which
    // TearDown frees.
    TXalDirectSoundBuffer* Make(uint16_t channels, uint32_t rate, uint32_t bytes) {
        Stream->Set(channels, rate, bytes);
        return static_cast<TXalDirectSoundBuffer*>(Device->CreateBuffer(Stream, false, nullptr, 0));
    }
    // Mixes `frames` in steps of 441 (10 ms), polling after each; the left samples.
    std::vector<int16_t> Run(size_t frames, bool poll = true) {
        std::vector<int16_t> left, out(441 * 2);
        // Whole steps only, so the result may be longer than asked: 20000 frames take 46 steps and
        // return 20286 samples.
        for (size_t done = 0; done < frames; done += 441) {
            Device->GetDirectSound()->Mixer()->Mix(out.data(), 441);
            for (size_t i = 0; i < 441; ++i) left.push_back(out[2 * i]);
            // The clock advances even when polling is off, so the next poll sees the whole gap.
            Now += 0.01;
            if (poll) TDSNotifyEventHandler::Global()->GetTimer()->Poll(Now);
        }
        return left;
    }
    // Whether each sample is the ramp's, from frame `first` of the data, within one step.
    static bool FollowsRamp(const std::vector<int16_t>& s, size_t from, size_t count, uint64_t first, uint64_t frames) {
        // The index is taken modulo `frames`, so one check serves loops too: with 17884 frames of
        // data, output sample 17884 must be frame 0 again, value 1. The caller makes sure that s
        // holds from + count samples.
        for (size_t i = 0; i < count; ++i)
            if (std::abs(s[from + i] - SampleOf((first + i) % frames)) > 1) return false;
        return true;
    }
    bool Silent(const std::vector<int16_t>& s, size_t from) {
        // An empty tail also counts as silent, so callers must mix beyond the end of the data for
        // this to prove something.
        for (size_t i = from; i < s.size(); ++i)
            if (s[i] != 0) return false;
        return true;
    }
    // Counts messages that contain the text, over the whole test so far, not since the last call.
    int Count(const std::string& text) const {
        int n = 0;
        for (const std::string& m : Messages) n += m.find(text) != std::string::npos;
        return n;
    }

    platform::TScopedDialogs Dialogs;
    TCFFlags* Flags = nullptr;
    TXalDirectSound* Device = nullptr;
    TRampStream* Stream = nullptr;
    TXalDirectSoundBuffer* Buffer = nullptr;
    std::vector<std::string> Messages;
    double Now = 0;
};

TEST_F(StreamedBufferTest, SegmentsAreWholeFramesAndNoDataMakesNoBuffer) {
    struct TCase {
        const char* Name;
        uint16_t Channels;
        uint32_t Rate, Bytes;
        int32_t Count;
        uint32_t Size;
    };
    // A segment lasts about 93 ms whatever the format: 16384 / 176400, 4096 / 44100 and 17832 /
    // 192000 all come to that. Sizes are cut to whole frames, so 17833 becomes 17832 and 65535
    // becomes 65532. Streaming starts when the data fills four segments, 4 × 16384 = 65536 bytes
    // here.
    const TCase cases[] = {
        {"44.1 kHz stereo", 2, 44100, 1000000, 4, 16384},
        {"22.05 kHz mono", 1, 22050, 1000000, 4, 4096},
        {"48 kHz stereo: 17,833 would start later segments mid-frame", 2, 48000, 1000000, 4, 17832},
        {"just under four segments: one", 2, 44100, 65535, 1, 65532},
        {"exactly four segments: streamed", 2, 44100, 65536, 4, 16384},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Freed before Make changes the format of the stream this buffer was built on.
        XalFreeAndNil(Buffer);
        Buffer = Make(c.Channels, c.Rate, c.Bytes);
        ASSERT_NE(Buffer, nullptr);
        EXPECT_EQ(Buffer->SegmentCount(), c.Count);
        EXPECT_EQ(Buffer->SegmentSize(), c.Size);
        EXPECT_EQ(Buffer->IsStreamed(), c.Count == 4);
        EXPECT_EQ(Buffer->HasCursor(), c.Count == 4);
        EXPECT_EQ(Buffer->GetWrapper()->Size(), uint32_t(c.Count) * c.Size);
        EXPECT_EQ(Buffer->SegmentSize() % (c.Channels * 2u), 0u);
    }
    XalFreeAndNil(Buffer);
    EXPECT_EQ(Make(2, 44100, 0), nullptr);
    EXPECT_EQ(Make(2, 44100, 3), nullptr) << "less than a frame";
}

TEST_F(StreamedBufferTest, AStreamedOneShotPlaysItsDataThenSilenceAndStopsItself) {
    const uint64_t frames = 4096 * 6 + 1000;  // six segments and a part
    Buffer = Make(2, 44100, uint32_t(frames * 4));
    ASSERT_TRUE(Buffer->IsStreamed());
    Buffer->Play(0, 0);
    // One node for each segment is registered by Play itself, before anything is mixed.
    EXPECT_EQ(TDSNotifyEventHandler::Global()->Nodes().size(), 4u);
    // The extra 24576 frames are more than the ring's 16384, so data left over from an earlier
    // round would be heard again and fail the silence check.
    const std::vector<int16_t> left = Run(size_t(frames) + 6 * 4096);
    EXPECT_TRUE(FollowsRamp(left, 0, size_t(frames), 0, frames));
    EXPECT_TRUE(Silent(left, size_t(frames)));
    // Stop is never called here: the buffer has to end by itself, drop its nodes and give up its
    // cursor.
    EXPECT_FALSE(Buffer->IsPlaying());
    EXPECT_FALSE(Buffer->Playing);
    EXPECT_TRUE(TDSNotifyEventHandler::Global()->Nodes().empty());
    EXPECT_FALSE(Buffer->HasCursor());
    EXPECT_EQ(Count("Possible bufferunderrun"), 0);
}

TEST_F(StreamedBufferTest, ALoopReadsItsDataCircularlyOverTheEnd) {
    // A data length that is no whole number of segments, so the end falls inside one.
    const uint64_t frames = 4096 * 4 + 1500;
    // 17884 frames: the end lies 1500 frames into the fifth segment. The length is below the
    // ramp's period of 20000, so each frame has its own value and a join misplaced by more than a
    // frame shows.
    Buffer = Make(2, 44100, uint32_t(frames * 4));
    Buffer->PlayLooping(0);
    const std::vector<int16_t> left = Run(size_t(frames) * 3);
    EXPECT_TRUE(FollowsRamp(left, 0, left.size(), 0, frames));
    EXPECT_TRUE(Buffer->IsPlaying());
    EXPECT_EQ(TDSNotifyEventHandler::Global()->Nodes().size(), 4u);
    Buffer->Stop();
    EXPECT_TRUE(TDSNotifyEventHandler::Global()->Nodes().empty());
}

TEST_F(StreamedBufferTest, PauseResumesAOneShotOnceAndALoopLooping) {
    const uint64_t frames = 8000;  // under four segments: copied whole
    Buffer = Make(1, 44100, uint32_t(frames * 2));
    ASSERT_FALSE(Buffer->IsStreamed());
    Buffer->Play(0, 0);
    // Exactly five steps of 441, so nothing is rounded and the samples after the resume join on at
    // frame 2205.
    std::vector<int16_t> played = Run(2205);
    Buffer->TogglePause();
    EXPECT_TRUE(Buffer->Paused);
    EXPECT_FALSE(Buffer->IsPlaying());
    EXPECT_TRUE(Silent(Run(4410), 0));
    Buffer->Stop();  // a paused buffer is not playing: nothing happens
    // Resuming must still work after that Stop, so Stop may not have cleared the paused state.
    Buffer->TogglePause();
    const std::vector<int16_t> rest = Run(20000);
    played.insert(played.end(), rest.begin(), rest.end());
    EXPECT_TRUE(FollowsRamp(played, 0, size_t(frames), 0, frames));
    EXPECT_TRUE(Silent(played, size_t(frames)));
    EXPECT_FALSE(Buffer->IsPlaying());
    XalFreeAndNil(Buffer);

    // Five segments of data, enough to be streamed.
    Buffer = Make(2, 44100, 4096 * 4 * 5);
    Buffer->PlayLooping(0);
    Run(4410);
    Buffer->TogglePause();
    Run(4410);
    Buffer->TogglePause();
    EXPECT_TRUE(Buffer->IsPlaying());
    // The resume must start the ring looping again; played once, it would fall silent after 16384
    // frames.
    EXPECT_NE(Buffer->GetWrapper()->GetStatus() & kDSStatusLooping, 0u);
    // Two full lengths of the data, so a sound resumed as a one-shot would have ended by now.
    Run(4096 * 5 * 2);
    EXPECT_TRUE(Buffer->IsPlaying());
}

TEST_F(StreamedBufferTest, AStallOfFourHundredMillisecondsIsAnUnderrun) {
    // About 1.86 seconds of sound, so the data cannot run out during the stall and the buffer is
    // still playing at the end.
    Buffer = Make(2, 44100, 4096 * 4 * 20);
    Buffer->Play(0, 0);
    Run(441);
    // 17640 frames against a ring of 16384: the play position has passed its starting point by
    // 1256 frames with nothing refilled.
    Run(17640, false);  // 400 ms without a poll: the ring went round
    TDSNotifyEventHandler::Global()->GetTimer()->Poll(Now + 0.001);
    // Only a lower bound, since more than one segment can be found late; the gap between polls
    // below is reported exactly once.
    EXPECT_GE(Count("Possible bufferunderrun"), 1);
    EXPECT_EQ(Count("ms since last call for Sound Thread"), 1);
    EXPECT_TRUE(Buffer->IsPlaying());
}

}  // namespace

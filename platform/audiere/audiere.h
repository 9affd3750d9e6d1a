// Stand-in for the audiere audio library: the subset the engine calls, over the
// process's one mixer (platform/mixer).
//
// Objects are reference-counted: every object returned by an Adr* function
// starts with no references, and its holder calls ref() once (RefPtr does).
// unref() that brings the count to zero deletes it. Counts are atomic.
//
// Sample sources decode PCM WAV (8 or 16-bit, mono or stereo) and Ogg Vorbis
// (mono or stereo). Output streams report lengths and positions in the
// source's own frames, whatever the device rate; isPlaying() is true from
// play() until stop() or the end is reached, and at the end a stream without
// repeat goes back to its start, so play() starts it again.
#pragma once

#include <atomic>
#include <utility>

namespace audiere {

class RefCounted {
public:
    virtual void ref() = 0;
    virtual void unref() = 0;

protected:
    virtual ~RefCounted() = default;
};

// The usual counting done once: holds one reference to its object.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) {  // NOLINT: implicit, as holders assign raw results
        if (p_) p_->ref();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.p_) {}
    RefPtr(RefPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    ~RefPtr() {
        if (p_) p_->unref();
    }
    RefPtr& operator=(const RefPtr& other) {
        RefPtr(other).swap(*this);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        RefPtr(std::move(other)).swap(*this);
        return *this;
    }
    RefPtr& operator=(T* p) {
        RefPtr(p).swap(*this);
        return *this;
    }
    void swap(RefPtr& other) noexcept {
        T* t = p_;
        p_ = other.p_;
        other.p_ = t;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const RefPtr& o) const { return p_ == o.p_; }
    bool operator!=(const RefPtr& o) const { return p_ != o.p_; }

private:
    T* p_ = nullptr;
};

// ref/unref with an atomic count, for the stand-in's own classes.
template <typename Interface>
class RefImplementation : public Interface {
public:
    void ref() override { count_.fetch_add(1, std::memory_order_relaxed); }
    void unref() override {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

protected:
    ~RefImplementation() override = default;

private:
    std::atomic<int> count_{0};
};

enum SampleFormat {
    SF_U8,   // unsigned 8-bit
    SF_S16,  // signed 16-bit
};

enum FileFormat {
    FF_AUTODETECT,  // from the file's first bytes
    FF_WAV,
    FF_OGG,
};

// Decoded audio from a file.
class SampleSource : public RefCounted {
public:
    // The source's format: channels, frames per second, and the sample format
    // read() delivers (always SF_S16 here).
    virtual void getFormat(int& channelCount, int& sampleRate, SampleFormat& sampleFormat) = 0;
    // Reads up to frameCount frames into buffer; returns the frames read.
    virtual int read(int frameCount, void* buffer) = 0;
    virtual void reset() = 0;
    virtual bool isSeekable() = 0;
    virtual int getLength() = 0;  // in frames
    virtual void setPosition(int position) = 0;
    virtual int getPosition() = 0;
};

// A sound playing on a device.
class OutputStream : public RefCounted {
public:
    virtual void play() = 0;
    virtual void stop() = 0;  // halts; the position stays
    virtual bool isPlaying() = 0;
    virtual void reset() = 0;  // back to the start
    virtual void setRepeat(bool repeat) = 0;
    virtual bool getRepeat() = 0;
    virtual void setVolume(float volume) = 0;  // 0..1
    virtual float getVolume() = 0;
    virtual void setPan(float pan) = 0;  // -1 left .. 1 right
    virtual float getPan() = 0;
    virtual bool isSeekable() = 0;
    virtual int getLength() = 0;  // in the source's frames
    virtual void setPosition(int position) = 0;
    virtual int getPosition() = 0;
};

// An opened output device.
class AudioDevice : public RefCounted {
public:
    virtual const char* getName() = 0;
};

typedef RefPtr<AudioDevice> AudioDevicePtr;
typedef RefPtr<SampleSource> SampleSourcePtr;
typedef RefPtr<OutputStream> OutputStreamPtr;

// Opens the output device. name: null, "" or "autodetect" for the system's
// default output; any other name fails. parameters: comma-separated
// key=value pairs, accepted and ignored. Null when no audio device exists.
AudioDevice* AdrOpenDevice(const char* name = nullptr, const char* parameters = nullptr);

// Opens a sound file (a Windows-style path is accepted). Null when the file
// cannot be read or is not a sound this library decodes.
SampleSource* AdrOpenSampleSource(const char* filename, FileFormat format = FF_AUTODETECT);

// A stream of `source` on `device`: decoded whole into memory (streaming
// false) or decoded while it plays (streaming true). Null on failure.
OutputStream* AdrOpenSound(AudioDevice* device, SampleSource* source, bool streaming = false);

}  // namespace audiere

// The two file decoders behind OpenDecoder.
#pragma once

#include <memory>
#include <string>

#include "platform/mixer/pcm_source.h"

namespace platform {
namespace mixer {

std::unique_ptr<PcmSource> OpenWavDecoder(Bytes file, std::string* error);
std::unique_ptr<PcmSource> OpenOggDecoder(Bytes file, std::string* error);

}  // namespace mixer
}  // namespace platform

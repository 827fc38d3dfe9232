// velk-mksound --list velk.skf --out DIR
// Reads the sound list and writes every wave file it names into DIR: the
// near file from its recipe at the length of its line, the far file as a
// quieter, duller copy of it. Then copies the list beside them.
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf.h"
#include "sound/sound_list.h"
#include "synth.h"

namespace {

// Writes mono 16-bit PCM at kRate from float samples. It returns false if the file cannot be
// opened, if fewer frames are written than given, or if closing fails. The file is closed even
// after a short write.
bool writeWave(const std::string& path, const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = mks::kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  const sf_count_t n = static_cast<sf_count_t>(samples.size());
  const bool ok = sf_writef_float(f, samples.data(), n) == n;
  return sf_close(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string listPath, outDir;
  // Arguments are read as flag and value pairs: an unknown flag is skipped with its value, a later
  // repeat wins, and a last flag without a value is dropped.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--list")
      listPath = argv[i + 1];
    else if (a == "--out")
      outDir = argv[i + 1];
  }
  if (listPath.empty() || outDir.empty()) {
    std::fprintf(stderr, "usage: velk-mksound --list velk.skf --out DIR\n");
    return 2;
  }
  std::ifstream in(listPath, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "velk-mksound: cannot read %s\n", listPath.c_str());
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  velk::SoundList list;
  std::vector<velk::SoundListProblem> problems;
  list.read(text.str(), nullptr, problems);  // the files are made below
  for (const auto& p : problems) {
    std::fprintf(stderr, "velk-mksound: %s line %d: problem %d\n", listPath.c_str(), p.line, p.text);
  }
  // Any problem in the list stops the run before a single file is written.
  if (!problems.empty()) return 1;
  std::error_code ec;
  // A directory that cannot be made shows up later as a write error of the first wave file.
  std::filesystem::create_directories(outDir, ec);
  for (const velk::Sound& s : list.sounds()) {
    const std::string nearName = velk::utf16ToUtf8(s.nearFile);
    // The length is in milliseconds and is widened before multiplying so it cannot overflow: 1500
    // ms gives 1500 * 22050 / 1000 = 33075 samples.
    std::vector<float> samples(static_cast<size_t>(static_cast<long long>(s.length) * mks::kRate / 1000));
    if (!mks::synthesise(nearName, samples)) {
      std::fprintf(stderr, "velk-mksound: no recipe for the sound \"%s\" (number %d)\n", nearName.c_str(), s.number);
      return 1;
    }
    if (!writeWave(outDir + "/" + nearName + ".wav", samples)) {
      std::fprintf(stderr, "velk-mksound: cannot write %s/%s.wav\n", outDir.c_str(), nearName.c_str());
      return 1;
    }
    if (!s.farFile.empty()) {
      // makeFar changes the samples in place, so the far file can only be made after the near file
      // has been written.
      mks::makeFar(samples);
      const std::string farName = velk::utf16ToUtf8(s.farFile);
      if (!writeWave(outDir + "/" + farName + ".wav", samples)) {
        std::fprintf(stderr, "velk-mksound: cannot write %s/%s.wav\n", outDir.c_str(), farName.c_str());
        return 1;
      }
    }
  }
  // The list overwrites any earlier copy. ec is set afresh by this call, so the check below sees
  // only this copy's result.
  std::filesystem::copy_file(listPath, outDir + "/velk.skf", std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "velk-mksound: cannot copy the sound list: %s\n", ec.message().c_str());
    return 1;
  }
  return 0;
}

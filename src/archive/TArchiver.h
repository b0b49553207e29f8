#pragma once

#include "archive/TCustomArchiver.h"

namespace orvo {

// The archive component the program uses: zlib blocks (one complete stream
// per block) and Blowfish encryption in ECB mode. The transforms may run on
// several threads at once (each thread has its own compressor state; the
// cipher's tables are only read).
class TArchiver : public TCustomArchiver {
public:
    TArchiver() = default;
    ~TArchiver() override;

    QString ClassName() const override { return QStringLiteral("TArchiver"); }

protected:
    std::unique_ptr<TCrypto> CreateCipher() override;
    int BlockBufferSize() const override;
    int GetZlibLevel() const override;
    bool UncompressBlock(const std::uint8_t *in, int inLength, std::uint8_t *out, int &outLength) override;
    bool DecryptBlock(std::uint8_t *data, int length, int &newLength) override;
    bool CompressBlock(const std::uint8_t *in, int inLength, std::uint8_t *out, int &outLength) override;
    void EncryptBlock(std::uint8_t *data, int length, int &newLength) override;
};

} // namespace orvo

#pragma once

#include "archive/TCustomArchiver.h"

namespace orvo {

// The archive component the program uses: zlib blocks (one complete stream
// per block) and Blowfish encryption in ECB mode, with the key set afresh for
// every block.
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

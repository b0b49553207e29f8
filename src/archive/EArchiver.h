#pragma once

#include "ui/OrvoError.h"

namespace orvo {

// Errors of the archive component; the message comes from its message holder.
class EArchiver : public Error {
public:
    using Error::Error;
};

// A block could not be compressed.
class EArchiverCompress : public EArchiver {
public:
    using EArchiver::EArchiver;
};

// A compressed block could not be inflated.
class EArchiverUncompress : public EArchiver {
public:
    using EArchiver::EArchiver;
};

// A block of a plain file failed its checksum.
class EArchiverBadCRC : public EArchiver {
public:
    using EArchiver::EArchiver;
};

// A block of an encrypted file failed its checksum: the password is wrong.
class EArchiverBadKey : public EArchiver {
public:
    using EArchiver::EArchiver;
};

} // namespace orvo

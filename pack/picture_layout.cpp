// Picture file layouts: assembling the packed picture file from a picture.
#include "pack/picture_layout.h"

#include "platform/files.h"

const char header_notice[HEADER_NOTICE_SIZE + 1] = "QUIMP 2.0 QMG packed image";
static_assert(sizeof(header_notice) == HEADER_NOTICE_SIZE + 1, "the notice has 26 characters");

uint16_t pack_picture(const uint8_t *picture, uint8_t *packed)
{
    PackedPictureHeader *header = reinterpret_cast<PackedPictureHeader *>(packed);
    memcpy(header->tail_bytes, picture + TAIL_BYTES_OFFSET, TAIL_BYTES_SIZE);
    memcpy(header->header_notice, header_notice, HEADER_NOTICE_SIZE);

    uint8_t *end = pack_runs(picture + BANK0_OFFSET, packed + PACKED_HEADER_SIZE, BANK_SIZE);
    end = pack_runs(picture + BANK1_OFFSET, end, BANK_SIZE);
    // Written here rather than trusted to be zero, since the buffer may hold
    // an earlier, longer file.
    memset(end, 0, TRAILER_SIZE);

    uint16_t length = static_cast<uint16_t>(end - packed + TRAILER_SIZE);
    header->file_length[0] = static_cast<uint8_t>(length & 0xFF);
    header->file_length[1] = static_cast<uint8_t>(length >> 8);
    return length;
}

uint16_t packed_file_length(const uint8_t *packed)
{
    return static_cast<uint16_t>(packed[0] | packed[1] << 8);
}

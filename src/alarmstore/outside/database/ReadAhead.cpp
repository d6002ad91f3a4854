/*
 * Copies a source cursor's rows into blocks in an asynchronous task, while the caller reads the
 * block before. A new task starts only once get() has handed over the last one's block, so the
 * source is read by one task at a time and no lock is needed. Two blocks change places, keeping
 * their buffers.
 */
#include "alarmstore/outside/database/ReadAhead.h"

#include <exception>
#include <future>
#include <utility>

namespace Kofafm::db {
namespace {

constexpr std::size_t kRowsPerBlock = 1000;

struct Block {
    /// Row after row. A text stands here as its place in `textEnds`.
    std::vector<std::int64_t> values;
    std::vector<std::size_t> textEnds;
    std::string texts;
    bool isLast = false;
    std::exception_ptr failure;
};

class ReadAheadCursor final : public Cursor {
public:
    ReadAheadCursor(std::unique_ptr<Cursor> source, const std::vector<bool>& isText)
        : m_source(std::move(source)), m_isText(isText.begin(), isText.end()) {
        fetchAhead({});
    }

    bool next() override {
        m_rowStart += m_isText.size();
        // A loop, because a block can come empty: 2000 rows fill two blocks, and the third holds
        // only isLast. Further calls after the end stop here again.
        while (m_rowStart >= m_block.values.size()) {
            if (m_block.failure) {
                std::rethrow_exception(m_block.failure);
            }
            if (m_block.isLast) {
                return false;
            }
            Block used = std::exchange(m_block, m_ahead.get());
            m_rowStart = 0;
            // After the last block the source must not be asked again.
            if (!m_block.isLast) {
                fetchAhead(std::move(used));
            }
        }
        return true;
    }

    std::int64_t number(int column) const override { return m_block.values[m_rowStart + column]; }

    std::string_view text(int column) const override {
        // With the texts "ab", "" and "cde", textEnds is 0, 2, 2, 5 and the values are 1, 2, 3;
        // the third text runs from 2 to 5.
        const auto end = m_block.textEnds.begin() + number(column);
        return std::string_view(m_block.texts).substr(end[-1], end[0] - end[-1]);
    }

private:
    void fetchAhead(Block spare) {
        m_ahead = std::async([this, block = std::move(spare)]() mutable {
            fill(block);
            return std::move(block);
        });
    }

    void fill(Block& block) {
        // A reused block still has isLast false and no failure, as only blocks before the last
        // come back.
        block.values.clear();
        block.values.reserve(kRowsPerBlock * m_isText.size());
        block.textEnds.assign(1, 0);
        block.texts.clear();
        try {
            for (std::size_t row = 0; row < kRowsPerBlock && !block.isLast; ++row) {
                if (m_source->next()) {
                    copyRow(block);
                } else {
                    block.isLast = true;
                }
            }
        } catch (...) {
            // Kept in the block, so that next() throws it on the caller's thread.
            block.failure = std::current_exception();
            block.isLast = true;
        }
    }

    void copyRow(Block& block) const {
        for (int column = 0; column < std::ssize(m_isText); ++column) {
            if (m_isText[column]) {
                // Taken before the push below, the size is the index that this text's end will
                // get.
                block.values.push_back(std::ssize(block.textEnds));
                block.textEnds.push_back(block.texts.append(m_source->text(column)).size());
            } else {
                block.values.push_back(m_source->number(column));
            }
        }
    }

    const std::unique_ptr<Cursor> m_source;
    const std::vector<char> m_isText;
    Block m_block;
    std::size_t m_rowStart = 0;
    std::future<Block> m_ahead;  ///< Last, so that its thread has ended before the source does.
};

}  // namespace

std::unique_ptr<Cursor> readingAhead(std::unique_ptr<Cursor> source, const std::vector<bool>& isText) {
    return std::make_unique<ReadAheadCursor>(std::move(source), isText);
}

}  // namespace Kofafm::db

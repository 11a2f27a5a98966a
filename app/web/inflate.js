'use strict';
// The page's inflater: the browser's own DecompressionStream ('deflate' is the zlib format,
// header and Adler-32 check included) in place of zlib, which the WebAssembly build does not
// carry. It only inflates; the converter decides, from the count it is given, whether the
// payload is the size its header declared.

// Input goes to the stream in pieces of this size. A refusal is located to one piece, which
// is then fed again one byte at a time.
const kInflatePiece = 16384;

// One pass over `pieces` ([start, end) ranges of `input`, in order), the output copied into
// `out`. `ended`: the stream ended at the last piece and checked out; `failedPiece`: the
// index of the piece the stream refused, or -1; `overflow`: more output than `out` holds.
async function inflatePass(input, pieces, out, onFed) {
  const stream = new DecompressionStream('deflate');
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  let length = 0;
  let overflow = false;
  const reading = (async () => {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return true;
      if (value.length > out.length - length) {
        overflow = true;
        await reader.cancel();
        return false;
      }
      out.set(value, length);
      length += value.length;
    }
  })().catch(() => false);

  let failedPiece = -1;
  for (let i = 0; i < pieces.length; ++i) {
    try {
      await writer.write(input.subarray(pieces[i][0], pieces[i][1]));
    } catch {
      failedPiece = i;
      break;
    }
    if (onFed) onFed(pieces[i][1]);
  }
  let closed = false;
  if (failedPiece < 0) {
    try {
      await writer.close();
      closed = true;
    } catch {
      // cut short: the stream never reached its end
    }
  }
  const drained = await reading;
  return { ended: closed && drained && !overflow, length, failedPiece, overflow };
}

function piecesOf(start, end, size) {
  const pieces = [];
  for (let at = start; at < end; at += size) pieces.push([at, Math.min(end, at + size)]);
  return pieces;
}

// Inflates the zlib stream at the start of `compressed` into `out` (the room the converter
// made for the declared payload). Returns the number of bytes it inflated to; out.length + 1
// when it holds more than that; -1 when it is damaged or cut short. Bytes after the stream's
// end are no part of it and are ignored, as the desktop programs ignore them. `onFed(bytes)`
// tells how much of the input has been inflated.
async function inflatePayload(compressed, out, onFed) {
  const tooLong = out.length + 1;
  const pieces = piecesOf(0, compressed.length, kInflatePiece);
  let pass = await inflatePass(compressed, pieces, out, onFed);
  if (pass.ended) return pass.length;
  if (pass.overflow) return tooLong;
  if (pass.failedPiece < 0) return -1;

  // The stream refused a piece: either the data is damaged there, or the stream ended inside
  // it and the rest is not part of it, which the browser refuses and zlib ignores. The first
  // byte it refuses, fed one at a time, is where it would have ended, if anywhere.
  const [start, end] = pieces[pass.failedPiece];
  const bytewise = (start > 0 ? [[0, start]] : []).concat(piecesOf(start, end, 1));
  pass = await inflatePass(compressed, bytewise, out);
  if (pass.overflow) return tooLong;
  if (pass.failedPiece < 0) return -1;
  const stop = bytewise[pass.failedPiece][0];
  if (stop === 0) return -1;

  // A stream that inflates completely and checks out on exactly the bytes before that point
  // is the one zlib would have read.
  pass = await inflatePass(compressed, [[0, stop]], out);
  if (pass.ended) return pass.length;
  return pass.overflow ? tooLong : -1;
}

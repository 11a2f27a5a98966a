#!/usr/bin/env node
// Prints what ag-psd reads from a PSD file, for the interop tests:
//
//     node dump.js FILE...
//
//     file FILE
//     size W H
//     group NAME hidden=0|1                  (its layers follow, indented by two spaces)
//     layer NAME hidden=0|1 bbox=L,T,R,B rgba=SHA256-OF-RGBA-ROWS
//     merged rgba=SHA256 first=RRGGBBAA
//
// NAME is printed as JSON, so that characters outside the BMP show as themselves.
'use strict';
const fs = require('fs');
const crypto = require('crypto');
const { readPsd, initializeCanvas } = require('ag-psd');

initializeCanvas(
    () => { throw new Error('no canvas in these tests'); },
    (width, height) => ({ width, height, data: new Uint8ClampedArray(width * height * 4) }));

const sha = (data) => crypto.createHash('sha256').update(data).digest('hex').slice(0, 16);

function dump(layers, depth, out) {
    for (const layer of layers || []) {
        const pad = '  '.repeat(depth);
        const hidden = layer.hidden ? 1 : 0;
        if (layer.children) {
            out.push(`${pad}group ${JSON.stringify(layer.name)} hidden=${hidden}`);
            dump(layer.children, depth + 1, out);
            continue;
        }
        const bbox = [layer.left, layer.top, layer.right, layer.bottom].join(',');
        const pixels = layer.imageData ? sha(layer.imageData.data) : 'none';
        out.push(`${pad}layer ${JSON.stringify(layer.name)} hidden=${hidden} bbox=${bbox} rgba=${pixels}`);
    }
}

const out = [];
for (const path of process.argv.slice(2)) {
    const psd = readPsd(fs.readFileSync(path), { useImageData: true });
    out.push(`file ${path}`, `size ${psd.width} ${psd.height}`);
    dump(psd.children, 0, out);
    if (psd.imageData) {
        const d = psd.imageData.data;
        const first = Buffer.from(d.slice(0, 4)).toString('hex');
        out.push(`merged rgba=${sha(d)} first=${first}`);
    }
}
console.log(out.join('\n'));

; Script-Fu for tests/gimp_thumb.sh and tests/gimp_dump.sh: (mrv2psd-thumbs OUT FILES) loads the
; File > Open preview of each Photoshop file of the list FILES as GIMP's thumbnail loader
; (file-psd-load-thumb) reads it from the thumbnail resource, and writes to OUT "file FILE" and
; "thumbnail WIDTH HEIGHT"; the thumbnail goes to FILE.gimp-thumb.png.

(define (mrv2psd-thumbs out files)
  (call-with-output-file out
    (lambda (port)
      (for-each
        (lambda (path)
          (let* ((image (car (file-psd-load-thumb path 160)))
                 (png (string-append path ".gimp-thumb.png")))
            (display "file " port) (display path port) (newline port)
            (display "thumbnail " port) (display (car (gimp-image-width image)) port)
            (display " " port) (display (car (gimp-image-height image)) port) (newline port)
            (file-png-save-defaults RUN-NONINTERACTIVE image
                                    (car (gimp-image-get-active-drawable image)) png png)))
        files))))

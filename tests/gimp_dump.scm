; Script-Fu for tests/gimp_dump.sh: (mrv2psd-dump OUT FILES) loads each Photoshop file of the
; list FILES in GIMP and writes to OUT what GIMP shows of it; the image GIMP composes from the
; visible layers, flattened on white, goes to FILE.gimp.png.

(define (mrv2psd-dump-layers port layers depth)
  (for-each
    (lambda (layer)
      (let ((group (= (car (gimp-item-is-group layer)) 1)))
        (display (make-string (* 2 depth) #\space) port)
        (display (if group "group " "layer ") port)
        (display (car (gimp-item-get-name layer)) port)
        (display " visible=" port)
        (display (car (gimp-item-get-visible layer)) port)
        (newline port)
        (if group
            (mrv2psd-dump-layers
              port (vector->list (cadr (gimp-item-get-children layer))) (+ depth 1)))))
    layers))

(define (mrv2psd-dump out files)
  (gimp-context-set-background '(255 255 255))
  (call-with-output-file out
    (lambda (port)
      (for-each
        (lambda (path)
          (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE path path)))
                 (png (string-append path ".gimp.png")))
            (display "file " port)
            (display path port)
            (newline port)
            (mrv2psd-dump-layers port (vector->list (cadr (gimp-image-get-layers image))) 0)
            (let ((flat (car (gimp-image-flatten image))))
              (file-png-save-defaults RUN-NONINTERACTIVE image flat png png))
            (gimp-image-delete image)))
        files))))

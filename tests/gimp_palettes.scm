; Script-Fu for tests/gimp_palettes.sh: (mrv2psd-palettes OUT NAMES) writes to OUT each palette
; of the list NAMES as GIMP loaded it from its palette folder: "palette NAME columns=C colors=N",
; then one line per entry, "R G B NAME".

(define (mrv2psd-palettes out names)
  (call-with-output-file out
    (lambda (port)
      (for-each
        (lambda (name)
          (let ((count (car (gimp-palette-get-info name))))
            (display "palette " port)
            (display name port)
            (display " columns=" port)
            (display (car (gimp-palette-get-columns name)) port)
            (display " colors=" port)
            (display count port)
            (newline port)
            (let loop ((index 0))
              (if (< index count)
                  (let ((color (car (gimp-palette-entry-get-color name index))))
                    (display (car color) port)
                    (display " " port)
                    (display (cadr color) port)
                    (display " " port)
                    (display (caddr color) port)
                    (display " " port)
                    (display (car (gimp-palette-entry-get-name name index)) port)
                    (newline port)
                    (loop (+ index 1)))))))
        names))))

# Options and line end.

#### no argument
echo
## STDOUT:

## END

#### -n alone
echo -n
## status: 0

#### -n hi
echo -n hi
## stdout-n: hi

# Once an option with an 'n' is met, every later argument is text.
#### -nnn -n hi: the second -n is text (differs from bash)
echo -nnn -n hi
## stdout-n: -n hi
## OK bash stdout-n: hi
## OK dash stdout: -nnn -n hi

#### -n-n is an option (differs from bash)
echo -n-n hi
## stdout-n: hi
## OK bash/dash stdout: -n-n hi

#### -nx is text
echo -nx hi
## stdout: -nx hi

#### - is an option without n (differs from bash)
echo - hi
## stdout: hi
## OK bash/dash stdout: - hi

#### -- is an option without n (differs from bash)
echo -- hi
## stdout: hi
## OK bash/dash stdout: -- hi

#### -n -n: the second is text (differs from bash)
echo -n -n
## stdout-n: -n
## OK bash stdout:

#### -n then -
echo -n -
## stdout-n: -

#### -n then text then -n
echo -n a -n
## stdout-n: a -n

#### a quoted -n is an option
echo '-n' hi
## stdout-n: hi

#### -e is text (differs from bash)
echo -e hi
## stdout: -e hi
## OK bash stdout: hi

#### arguments in order with one blank
echo a b  c
## stdout: a b c

# Options anywhere until the first n.

# An option after text still drops the line end; the blank before it stays.
#### hi -n: trailing blank, no line end (differs from bash)
## escapes
echo hi -n
## stdout-n: hi\x20
## OK bash/dash stdout: hi -n

#### a - after text keeps the blank (differs from bash)
## escapes
echo a -
## stdout: a\x20
## OK bash/dash stdout: a -

#### n alone is an option (differs from bash)
echo n
## status: 0
## OK bash/dash stdout: n

#### nn hi (differs from bash)
echo nn hi
## stdout-n: hi
## OK bash/dash stdout: nn hi

#### text then n (differs from bash)
## escapes
echo yes n
## stdout-n: yes\x20
## OK bash/dash stdout: yes n

#### '' then -n then text (differs from bash)
echo '' -n hi
## stdout-n: hi
## OK bash/dash stdout:  -n hi

# Empty and blank arguments.

#### an empty argument is dropped with no blank of its own (differs from bash)
echo a '' b
## stdout: a b
## OK bash/dash stdout: a  b

#### leading blanks of an argument are not written (differs from bash)
echo '  hi'
## stdout: hi
## OK bash/dash stdout:   hi

#### a leading tab of an argument is not written (differs from bash)
## escapes
echo '\thi'
## stdout: hi
## OK bash/dash stdout: \thi

#### trailing blanks of an argument are written
echo 'hi  ' x
## stdout: hi   x

#### a blank-led -n is an option (differs from bash)
echo ' -n' hi
## stdout-n: hi
## OK bash/dash stdout:  -n hi

#### an unset variable alone
echo $NOPE
## STDOUT:

## END

#### only blanks (differs from bash)
## escapes
echo '   '
## STDOUT:

## END
## OK bash/dash stdout:   \x20

# Writes to the commands output.

#### to a file
echo -n hi > f
## after-n f: hi

#### into a pipe
echo -n hi | cat
## stdout-n: hi

#### into a program that counts (differs from bash)
echo hi -n | wc -c
## stdout: 3
## OK bash/dash stdout: 6

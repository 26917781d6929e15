"""Real mail, file and news servers for a lab host, each confined to a folder, and what their clients do.

Run as a script it is one of the clients: mail_peers.py NAME ADDRESS PORT
"""

import base64
import imaplib
import poplib
import socket
import subprocess
import sys
import warnings
from email.message import EmailMessage
from email.policy import SMTP
from pathlib import Path

USER, PASSWORD = "alice", "kumquat-7"
SECRETS = [PASSWORD, *(base64.b64encode(text.encode()).decode() for text in (PASSWORD, f"\0{USER}\0{PASSWORD}"))]
ALL_BYTES = bytes(range(256))
DOTTED = b".first\r\n..second\r\n.\r\nlast\r\n"
NEWS_SERVER = Path("/usr/lib/news/bin/innd")


def mail(subject, *attachments):
    message = EmailMessage(SMTP)
    message["From"], message["To"], message["Subject"] = "Ann <ann@a.example>", "alice@b.example", subject
    message.set_content("Hello")
    for name, content in attachments:
        message.add_attachment(content, "application", "octet-stream", filename=name)
    return message


def two_mails():
    dotted = mail("Dots")
    dotted.add_attachment(DOTTED.decode(), filename="dots.txt", cte="7bit")
    subject = "A subject that is so very long that the mail program folds its secret plan in two"
    folded = mail(subject, ("all", ALL_BYTES))
    return [folded.as_bytes(), dotted.as_bytes()]


def serve_mailboxes(host, folder):
    """Dovecot with the two mails in the user's inbox. It also checks the logins of serve_smtp."""
    folder.chmod(0o755)
    inbox = folder / "home/Maildir/new"
    inbox.mkdir(parents=True)
    for number, content in enumerate(two_mails()):
        (inbox / f"{number}.mail").write_bytes(content)
    subprocess.run(["chown", "-R", "nobody", folder / "home"], check=True)
    (folder / "dovecot.conf").write_text(f"""
        protocols = imap pop3
        listen = *
        base_dir = {folder}/dovecot
        state_dir = {folder}/dovecot-state
        log_path = {folder}/dovecot.log
        ssl = no
        disable_plaintext_auth = no
        auth_mechanisms = plain login
        mail_location = maildir:~/Maildir
        passdb {{
          driver = static
          args = password={PASSWORD}
        }}
        userdb {{
          driver = static
          args = uid=nobody gid=nogroup home={folder}/home
        }}
        service auth {{
          unix_listener auth-client {{
            mode = 0666
          }}
        }}
        """)
    host.serve(143, "dovecot", "-F", "-c", folder / "dovecot.conf")


def serve_smtp(host, folder):
    """Postfix, which takes any mail and drops it."""
    configuration = folder / "postfix"
    configuration.mkdir()
    (folder / "queue").mkdir()
    (configuration / "main.cf").write_text(
        f"compatibility_level = 3.6\nmyhostname = mail.b.example\nqueue_directory = {folder}/queue\n"
        f"data_directory = {folder}/postfix-data\ninet_protocols = ipv4\nmynetworks = 0.0.0.0/0\nmydestination =\n"
        "alias_maps =\ndefault_transport = discard\nsmtpd_peername_lookup = no\nsmtpd_sasl_auth_enable = yes\n"
        f"smtpd_sasl_type = dovecot\nsmtpd_sasl_path = {folder}/dovecot/auth-client\n"
    )
    (configuration / "master.cf").write_text(
        "smtp inet n - n - - smtpd\ncleanup unix n - n - 0 cleanup\nqmgr unix n - n 300 1 qmgr\n"
        "rewrite unix - - n - - trivial-rewrite\ndiscard unix - - n - - discard\nproxymap unix - - n - - proxymap\n"
    )
    host.run("postfix", "-c", configuration, "check", check=True)
    host.serve(25, "/usr/lib/postfix/sbin/master", "-c", configuration, "-d")


def serve_files(host, folder):
    """Vsftpd with a.exe, for the user "anonymous" with the password."""
    folder.chmod(0o755)
    (folder / "files").mkdir(0o755)
    (folder / "files/a.exe").write_text("MZ")
    (folder / "passwords").write_text(PASSWORD + "\n")
    (folder / "vsftpd.conf").write_text(
        f"listen=YES\nanonymous_enable=YES\nanon_root={folder}/files\ndelay_failed_login=0\n"
        f"secure_email_list_enable=YES\nemail_password_file={folder}/passwords\nsecure_chroot_dir={folder}/files\n"
        "seccomp_sandbox=NO\nport_promiscuous=YES\n"
    )
    host.serve(21, "vsftpd", folder / "vsftpd.conf")


def serve_news(host, folder):
    """INN with the open group local.test. Copies of its folders stand in for them, for this host alone."""
    mounts = []
    for number, original in enumerate(["/etc/news", "/var/lib/news", "/var/spool/news", "/var/log/news"]):
        subprocess.run(["cp", "-a", original, folder / f"news{number}"], check=True)
        mounts.append(f"mount --bind {folder}/news{number} {original}")
    with (folder / "news0/inn.conf").open("a") as settings:
        settings.write("" if "\ndomain:" in (folder / "news0/inn.conf").read_text() else "domain: b.example\n")
    subprocess.run(["sed", "-i", "s/^nnrpdloadlimit:.*/nnrpdloadlimit: 0/", folder / "news0/inn.conf"], check=True)
    (folder / "news0/check").write_text(f"#!/bin/sh\nprintf 'User:{USER}\\r\\n'\n")
    (folder / "news0/check").chmod(0o755)
    (folder / "news0/readers.conf").write_text(
        'auth "all" {\nhosts: "*"\nauth: "/etc/news/check"\ndefault: "guest"\n}\n'
        'access "guests" {\nusers: "guest"\nnewsgroups: "local.*"\naccess: R\n}\n'
        f'access "members" {{\nusers: "{USER}"\nnewsgroups: "local.*"\naccess: RP\n}}\n'
    )
    mounts += ["mount -t tmpfs run /run", "install -d -o news -g news /run/news", f"exec {NEWS_SERVER} -f"]
    host.serve(119, "sh", "-ec", "; ".join(mounts))


def converse(address, port, *turns):
    """Sends the bytes of each turn at once, and reads until the turn's last reply has come."""
    with socket.create_connection((address, port), 30) as server:
        for sent, awaited in turns:
            server.sendall(sent)
            heard = b""
            while awaited not in heard:
                more = server.recv(65536)
                assert more, heard
                heard += more


def dotted(text):
    return text.replace(b"\n.", b"\n..") + b".\r\n"


def pipelined_mails(address, port):
    first, second = map(dotted, two_mails())
    envelope = b"MAIL FROM:<ann@a.example>\r\nRCPT TO:<alice@b.example>\r\nDATA\r\n"
    converse(
        address,
        port,
        (b"", b"220 "),
        (b"EHLO a.example\r\n", b"250 "),
        (f"AUTH PLAIN {SECRETS[2]}\r\n".encode(), b"235 "),
        (envelope, b"354 "),
        (first + envelope, b"354 "),
        (second + b"QUIT\r\n", b"221 "),
    )


def pop_client(address, port):
    mailbox = poplib.POP3(address, port)
    mailbox.user(USER)
    mailbox.pass_(PASSWORD)
    mailbox.list()
    mailbox.top(1, 0)
    mailbox.retr(1)
    mailbox.retr(2)
    mailbox.quit()


def imap_client(address, port):
    with imaplib.IMAP4(address, port) as mailbox:
        mailbox.login(USER, PASSWORD)
        mailbox.select()
        mailbox.fetch("1", "(BODY.PEEK[HEADER])")
        mailbox.fetch("1:2", "(RFC822 UID)")


def news_poster(address, port):
    with warnings.catch_warnings(action="ignore"):
        import nntplib
    with nntplib.NNTP(address, port, USER, PASSWORD) as news:
        for subject in (b"One", b"Two"):
            news.post(b"From: ann@a.example\r\nNewsgroups: local.test\r\nSubject: %b\r\n\r\n%b" % (subject, DOTTED))
        news.list()


def news_reader(address, port):
    converse(
        address,
        port,
        (b"", b"\r\n"),
        (b"POST\r\n", b"\r\n"),
        (f"AUTHINFO USER {USER}\r\nAUTHINFO PASS {PASSWORD}\r\n".encode(), b"281 "),
        (b"GROUP local.test\r\nOVER 1-2\r\nARTICLE\r\nARTICLE 2\r\nQUIT\r\n", b"205 "),
    )


def play(host, client, address, port):
    """Runs one of the clients above on the host."""
    result = host.run(sys.executable, __file__, client.__name__, address, port)
    assert result.returncode == 0, result.stderr


def swaks(host, server, message, *options):
    envelope = ["-f", "ann@a.example", "-t", "alice@b.example", "--helo", "a.example"]
    host.run("swaks", "-s", server, *envelope, "-d", "-", *options, input=message.as_string(), check=True)


if __name__ == "__main__":
    globals()[sys.argv[1]](sys.argv[2], int(sys.argv[3]))
